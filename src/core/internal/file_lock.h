// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include "core/platform/transfer_wait.h"

#include <QString>

#include <chrono>
#include <memory>

class QLockFile;

/// An exclusive lock on a lock file, so that one program at a time does what it guards; held
/// while the FileLock lives, and released by the system when the program ends however it ends
/// (no lock is ever left stale). It is flock(2) on a descriptor opened for reading and writing:
/// on NFS, where flock is a byte-range lock, an exclusive lock needs a file open for writing.
/// Where the file system cannot lock at all (ENOLCK, EOPNOTSUPP), it is a QLockFile beside it
/// instead ("….held"): a file made only while none is there, naming the process that holds it,
/// removed with the lock, and taken over once no such process runs on this machine (or after
/// QLockFile's stale time).
class FileLock
{
public:
    enum class State {
        Held, ///< this program holds the lock
        NoLockFile, ///< the lock file cannot be opened for writing or made: see Error
        Failed, ///< the lock call failed otherwise: see Error
        TimedOut, ///< another program held the lock for the whole bound
        Stopped, ///< the wait was asked to stop
    };

    /// Takes the lock on `lockFileName`, made for the user alone when missing. Every call into
    /// the file system (the open and each try, any of which can take seconds on a network file
    /// system whose lock manager is slow) runs on a task thread of its own, waited for through
    /// `wait`, which keeps the windows live. While another program holds the lock, the task
    /// tries again every millisecond, for at most `bound`. The wait returns
    /// at the bound or at a stop, even in the middle of a slow call: the task then ends as soon
    /// as that call returns, and lets go of what it took. Raises an Exception when the task
    /// cannot be started.
    static FileLock Take(const QString &lockFileName, std::chrono::milliseconds bound, const TransferWait &wait);

    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    State GetState() const { return state_; }
    /// Why the lock is not held: for NoLockFile (naming the lock file) and Failed the system's
    /// text, else empty.
    const QString &Error() const { return error_; }

private:
    FileLock(State state, int fd, std::unique_ptr<QLockFile> held, QString error);

    State state_;
    int fd_; ///< the lock file's descriptor while held by flock, else -1
    std::unique_ptr<QLockFile> held_; ///< the lock file held where the file system cannot lock
    QString error_;
};
