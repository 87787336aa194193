// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// What every test uses, the core's tests without a window too: fixtures, files, raised
// messages, the settings folder.

#include "core/platform/exception.h"
#include "core/platform/xml_document.h"

#include <QTest>

#include "core/platform/settings_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <functional>
#include <utility>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

/// What a read gives: its value, or the message of the Exception it raises.
inline QString resultOf(const std::function<QString()> &read)
{
    try {
        return read();
    } catch (const Exception &e) {
        return e.Message();
    }
}

/// The path of a fixture in the tests' data folder.
inline QString testData(const QString &name)
{
    return QStringLiteral(VELMORA2_TEST_DATA "/") + name;
}

/// Loads `xml` into `document` through a file, as a downloaded answer is loaded.
inline void loadText(TXMLDocument &document, const QByteArray &xml)
{
    QTemporaryFile file;
    if (!file.open())
        throw std::runtime_error("cannot create a temporary file");
    file.write(xml);
    file.close();
    document.LoadFromFile(file.fileName());
}

/// Writes `content` into a new file at `path`, making its folder when needed; ends the test
/// program when it cannot.
inline void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

/// The permission bits of a file or folder, as ls shows them (0644); -1 when it does not exist.
inline int fileMode(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

/// The whole text of a file.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Makes `folder` the user's configuration folder, where the program finds its settings file,
/// and the home of the user's state and cache folders ("state", "cache" in it), so that a test
/// never touches the user's own.
inline void UseSettingsFolder(const QString &folder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder + QStringLiteral("/state")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder + QStringLiteral("/cache")));
}

/// The child of `parent` with the object name `name`, as a T: a window's parts, found as Qt's
/// own tests find them. Ends the test program when there is none.
template<class T>
T *childNamed(const QObject *parent, const char *name)
{
    T *child = parent->findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return child;
}

/// Another program that holds the lock of stores into a settings file (taken as a copy of the
/// program takes it) and does not go on: stopped, as by a debugger or Ctrl+Z. Held once made;
/// ended (killed) by End or at the latest when it goes.
class StoppedLockHolder
{
public:
    explicit StoppedLockHolder(const QString &settingsFile)
    {
        const QByteArray lockFile = QFile::encodeName(SettingsFile::LockFileName(settingsFile));
        int held[2];
        if (::pipe(held) != 0)
            qFatal("no pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT, 0600);
            const char taken = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(held[1], &taken, 1);
            ::raise(SIGSTOP);
            ::_exit(0);
        }
        ::close(held[1]);
        char taken = 'n';
        (void)!::read(held[0], &taken, 1);
        ::close(held[0]);
        if (taken != 'y')
            qFatal("the holder could not take the lock of %s", lockFile.constData());
    }
    ~StoppedLockHolder() { End(); }
    StoppedLockHolder(const StoppedLockHolder &) = delete;
    StoppedLockHolder &operator=(const StoppedLockHolder &) = delete;

    void End()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(std::exchange(pid_, -1), nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};
