#pragma once

#include "platform/system_error.h"

#include <QString>

/// A new temporary file, or why it could not be made.
struct NewTempFile
{
    QString path; ///< empty on failure
    SystemError error; ///< code 0 on success
};

/// Creates a new, empty file named `prefix` + six random characters + ".tmp" in the system's
/// temporary directory ($TMPDIR, else /tmp): created exclusively, readable and writable by the
/// user alone. The file stays after the program ends.
NewTempFile CreateTempFile(const QString &prefix);
