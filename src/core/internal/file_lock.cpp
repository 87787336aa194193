// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "file_lock.h"

#include "core/platform/exception.h"
#include "core/platform/system_error.h"

#include <QFile>
#include <QLockFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

bool cannotLock(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

// What the task that takes the lock shares with the side that waits for it. What the task took
// is handed over when it is done; when the waiting side has given up first, the task lets it go.
struct LockTask
{
    std::mutex mutex;
    std::condition_variable_any changed;
    bool done = false; ///< the task has its result
    bool givenUp = false; ///< the waiting side has returned without it
    int fd = -1; ///< the lock file, open and locked, when `error` is 0
    std::unique_ptr<QLockFile> held; ///< where the file system cannot lock: the lock file held
    int error = 0; ///< errno of the open or the last try; EWOULDBLOCK: still held at the bound
    bool opened = false; ///< the lock file was opened
    bool heldRefused = false; ///< where the file system cannot lock: the held file cannot be made
};

// Tries `attempt` until it says it is done, every millisecond, until the deadline or until the
// waiting side gives up; returns whether it was done. A try costs a system call; tried less
// often, a waiter loses its turns to programs that store one setting after another (the lock
// is free only between their stores), where the kernel's queue would have given it one.
bool inTurns(LockTask &task, Clock::time_point deadline, const std::function<bool()> &attempt)
{
    for (;;) {
        if (attempt())
            return true;
        std::unique_lock lock(task.mutex);
        const auto next = std::min(Clock::now() + std::chrono::milliseconds(1), deadline);
        if (task.changed.wait_until(lock, next, [&] { return task.givenUp; }) || Clock::now() >= deadline)
            return false;
    }
}

void takeInTurn(const std::shared_ptr<LockTask> &task, const QString &lockFileName, Clock::time_point deadline)
{
    int fd = ::open(QFile::encodeName(lockFileName).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
    int error = fd < 0 ? errno : 0;
    const bool opened = fd >= 0;
    std::unique_ptr<QLockFile> held;
    bool heldRefused = false;
    if (opened) {
        inTurns(*task, deadline, [&] {
            do
                error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
            while (error == EINTR);
            return error != EWOULDBLOCK;
        });
    }
    if (opened && cannotLock(error)) {
        // No flock here: a lock file made only while no other is there, named after the
        // process that holds it, as QLockFile makes it.
        ::close(std::exchange(fd, -1));
        held = std::make_unique<QLockFile>(lockFileName + QStringLiteral(".held"));
        const bool ended
            = inTurns(*task, deadline, [&] { return held->tryLock(0) || held->error() != QLockFile::LockFailedError; });
        heldRefused = ended && held->error() != QLockFile::NoError;
        error = ended ? 0 : EWOULDBLOCK;
    }
    const std::lock_guard lock(task->mutex);
    if (fd >= 0 && (error != 0 || task->givenUp))
        ::close(std::exchange(fd, -1));
    if (task->givenUp)
        return; // a lock file held goes with `held`
    task->fd = fd;
    if (error == 0 && !heldRefused)
        task->held = std::move(held);
    task->error = error;
    task->opened = opened;
    task->heldRefused = heldRefused;
    task->done = true;
    task->changed.notify_all();
}
} // namespace

FileLock FileLock::Take(const QString &lockFileName, std::chrono::milliseconds bound, const TransferWait &wait)
{
    const auto deadline = Clock::now() + bound;
    auto task = std::make_shared<LockTask>();
    try {
        std::thread(takeInTurn, task, lockFileName, deadline).detach();
    } catch (const std::system_error &e) {
        throw TaskNotStarted(e);
    }
    bool stopped = false;
    const bool ended = RunThrough(wait, [&](const std::stop_token &stop) {
        std::unique_lock lock(task->mutex);
        task->changed.wait_until(lock, stop, deadline, [&] { return task->done; });
        stopped = stop.stop_requested();
        if (!task->done)
            task->givenUp = true; // the task lets go of what it takes from here on
    });
    stopped = stopped || !ended;

    const std::lock_guard lock(task->mutex);
    if (task->givenUp)
        return {stopped ? State::Stopped : State::TimedOut, -1, {}, {}};
    if (stopped) {
        // Asked to stop as the lock came: let it go again.
        if (task->fd >= 0)
            ::close(task->fd);
        return {State::Stopped, -1, {}, {}};
    }
    if (task->heldRefused)
        return {State::NoLockFile, -1, {}, QStringLiteral("the lock file %1.held cannot be made").arg(lockFileName)};
    if (task->error == 0)
        return {State::Held, task->fd, std::move(task->held), {}};
    if (task->error == EWOULDBLOCK)
        return {State::TimedOut, -1, {}, {}};
    const QString reason = SystemError::FromErrno(task->error).text;
    if (!task->opened)
        return {State::NoLockFile,
                -1,
                {},
                QStringLiteral("the lock file %1 cannot be opened: %2").arg(lockFileName, reason)};
    return {State::Failed, -1, {}, reason};
}

FileLock::FileLock(State state, int fd, std::unique_ptr<QLockFile> held, QString error)
    : state_(state), fd_(fd), held_(std::move(held)), error_(std::move(error))
{}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_); // lets the lock go
}
