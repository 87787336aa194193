// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/user_files.h"

#include "core/platform/system_error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
QString userFolder(const char *variable, const QString &underHome)
{
    // An unset variable gives an empty text, which is not absolute, so it is treated like a
    // relative value.
    QString folder = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(folder))
        return folder;
    QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home)) {
        std::vector<char> buffer(16384);
        passwd entry {};
        passwd *found = nullptr;
        // A user without an entry also returns 0, with `found` left null, so both are tested. The
        // entry's texts lie in `buffer`; decodeName copies the folder before the buffer goes.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            home = QFile::decodeName(found->pw_dir);
    }
    return home + u'/' + underHome;
}
} // namespace

QString UserConfigFolder()
{
    return userFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString UserStateFolder()
{
    return userFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
}

QString UserCacheFolder()
{
    return userFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

FileContent ReadRegularFile(const QString &fileName, qint64 maxSize)
{
    // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused below.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Neither bytes nor an error marks a missing file. An empty file differs from it: its
        // bytes are set, with length 0.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return {std::nullopt, SystemError::FromErrno(errno).text};
    }
    QFile file;
    // From here the QFile owns the descriptor and closes it on each return below.
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat status
    {
    };
    // Asks the open descriptor, not the name, so the file judged is the file read even if the name
    // is given to another meanwhile.
    if (::fstat(fd, &status) != 0)
        return {std::nullopt, SystemError::FromErrno(errno).text};
    if (S_ISDIR(status.st_mode))
        return {std::nullopt, SystemError::FromErrno(EISDIR).text};
    if (!S_ISREG(status.st_mode))
        return {std::nullopt, QStringLiteral("it is not a regular file")};
    // One byte more than allowed shows that a file is too large without reading it whole: with a
    // limit of 65536, getting 65537 bytes is the sign.
    QByteArray content = file.read(maxSize + 1);
    if (content.size() > maxSize)
        return {std::nullopt, QStringLiteral("it is larger than %1 KiB").arg(maxSize / 1024)};
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    return {std::move(content), {}};
}

QString MakePrivateFolder(const QString &folder)
{
    const std::filesystem::path path = QFile::encodeName(folder).toStdString();
    std::error_code error;
    std::vector<std::filesystem::path> missing;
    // Climbs to the first folder that exists, collecting the missing ones deepest first; for
    // "/x/a/b" with only "/x" there, "/x/a/b" and then "/x/a". The loop below goes backwards, as a
    // folder needs its parent first.
    for (std::filesystem::path at = path; !at.empty() && !std::filesystem::exists(at, error); at = at.parent_path()) {
        missing.push_back(at);
        // The root is its own parent, so the climb would never end there.
        if (at == at.parent_path())
            break;
    }
    for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
        // EEXIST is no failure: another program may have made the folder since the check.
        if (::mkdir(made->c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return SystemError::FromErrno(errno).text;
    }
    return {};
}

QString WriteWholeFile(const QString &fileName, const QByteArray &content)
{
    // Unbuffered: a buffered QSaveFile commits a file cut short by a full disk (its flush drops
    // the short count), while an unbuffered write reports every byte it did not write.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    // Set before the first byte is written, so the content is never in a file with wider
    // permissions.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    qint64 written = 0;
    while (written < content.size()) {
        const qint64 count = file.write(content.constData() + written, content.size() - written);
        // A count of 0 ends the loop too, since it would otherwise repeat without progress.
        if (count <= 0) {
            QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        written += count;
    }
    // Only this puts the new content in the old file's place; a return before it leaves the old
    // file as it was.
    if (!file.commit())
        return file.errorString();
    return {};
}
