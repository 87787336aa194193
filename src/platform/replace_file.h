#pragma once

#include "platform/system_error.h"

#include <QByteArray>
#include <QString>

/// Gives the file `fileName` the content `content` at once: writes a new file beside it and
/// renames it over the old one, so that the file is never seen half written, not even after a
/// crash. The file keeps the permissions it had; a new one is readable and writable by the
/// user alone. On failure the old file is unchanged and the error says why.
SystemError ReplaceFileContent(const QString &fileName, const QByteArray &content);
