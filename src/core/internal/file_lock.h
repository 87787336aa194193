#pragma once

#include "core/platform/transfer_wait.h"

#include <QString>

#include <chrono>
#include <utility>

/// An exclusive lock on a lock file, so that one program at a time does what it guards; held
/// while the FileLock lives, and released by the system when the program ends however it ends
/// (no lock is ever left stale). It is flock(2) on a descriptor opened for reading and writing:
/// on NFS, where flock is a byte-range lock, an exclusive lock needs a file open for writing.
class FileLock
{
public:
    enum class State {
        Held, ///< this program holds the lock
        Unsupported, ///< the file system cannot lock (ENOLCK, EOPNOTSUPP): nothing is held
        Failed, ///< the lock file cannot be opened or made: see Error
        TimedOut, ///< another program held the lock for the whole bound
        Stopped, ///< the wait was asked to stop
    };

    /// Takes the lock on `lockFileName`, made for the user alone when missing. When another
    /// program holds it, waits in the kernel's queue (so that a holder's quick turns never keep
    /// this waiter out) through `wait`, for at most `bound`. A wait that times out or stops
    /// leaves the kernel's wait behind: it lets the lock go the moment it gets it.
    static FileLock Take(const QString &lockFileName, std::chrono::milliseconds bound, const TransferWait &wait);

    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    State GetState() const { return state_; }
    /// Why the lock is not held: the system's text for Unsupported and Failed, else empty.
    const QString &Error() const { return error_; }

private:
    FileLock(State state, int fd, QString error) : state_(state), fd_(fd), error_(std::move(error)) {}

    State state_;
    int fd_; ///< the lock file's descriptor while held, else -1
    QString error_;
};
