/*
 * Runs the replacement as a chain of system calls: the first errno is kept and later steps are
 * skipped, but the descriptor is still closed and the temporary file removed.
 */
#include "platform/replace_file.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Writes all of `content`, or gives the errno of the write that failed.
int writeAll(int fd, const QByteArray &content)
{
    const char *data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // One write may take only part of the data; the next round continues after it.
        data += written;
        left -= written;
    }
    return 0;
}
} // namespace

SystemError ReplaceFileContent(const QString &fileName, const QByteArray &content)
{
    const QByteArray target = QFile::encodeName(fileName);
    QByteArray temporary = target + ".XXXXXX";
    // mkstemp makes the file with mode 0600.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return SystemError::FromErrno(errno);
    struct stat old
    {
    };
    // When stat fails, as for a new file, error stays 0 and the mode from mkstemp stands.
    int error = ::stat(target.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0 ? errno : 0;
    if (error == 0)
        error = writeAll(fd, content);
    // The data must be on disk before the rename, or a crash could leave the target incomplete.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.constData());
    return SystemError::FromErrno(error);
}
