// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include "core/platform/system_error.h"

#include <QFile>
#include <QString>

#include <memory>

/// A new temporary file, or why it could not be made.
struct NewTempFile
{
    QString path; ///< empty on failure
    /// The file, open for reading and writing through the descriptor that created it, so that
    /// nobody can put another file under its name in between; null on failure.
    std::unique_ptr<QFile> file;
    SystemError error; ///< code 0 on success
};

/// Creates a new, empty file named `prefix` + six random characters + ".tmp" in the system's
/// temporary directory ($TMPDIR, else /tmp): created exclusively, readable and writable by the
/// user alone, and kept open. The file stays after the program ends.
NewTempFile CreateTempFile(const QString &prefix);
