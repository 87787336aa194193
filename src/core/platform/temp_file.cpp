// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/temp_file.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

NewTempFile CreateTempFile(const QString &prefix)
{
    // Not QDir::tempPath(): it turns a missing $TMPDIR into an empty path, that is "/".
    QString folder = qEnvironmentVariable("TMPDIR");
    if (folder.isEmpty())
        folder = QStringLiteral("/tmp");
    const QString suffix = QStringLiteral(".tmp");
    QByteArray name = QFile::encodeName(folder + u'/' + prefix + QStringLiteral("XXXXXX") + suffix);
    // mkstemps opens with O_CREAT | O_EXCL and mode 0600.
    const int fd = ::mkstemps(name.data(), int(suffix.size()));
    if (fd < 0)
        return {QString(), nullptr, SystemError::FromErrno(errno)};
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {QString(), nullptr, SystemError {EIO, file->errorString()}};
    }
    return {QFile::decodeName(name), std::move(file), SystemError()};
}
