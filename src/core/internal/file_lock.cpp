#include "file_lock.h"

#include "core/platform/system_error.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {
bool cannotLock(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

// A blocking flock on a thread of its own, which the waiting side may give up on: then the
// thread, once the kernel gives it the lock, closes the descriptor and so lets the lock go.
struct QueuedLock
{
    std::mutex mutex;
    std::condition_variable_any changed;
    bool returned = false; ///< flock returned, with `error`
    int error = 0;
    bool givenUp = false;
};

void waitInQueue(const std::shared_ptr<QueuedLock> &queued, int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    const int error = result == 0 ? 0 : errno;
    const std::lock_guard lock(queued->mutex);
    if (queued->givenUp) {
        ::close(fd);
        return;
    }
    queued->returned = true;
    queued->error = error;
    queued->changed.notify_all();
}
} // namespace

FileLock FileLock::Take(const QString &lockFileName, std::chrono::milliseconds bound, const TransferWait &wait)
{
    const int fd = ::open(QFile::encodeName(lockFileName).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return {State::Failed, -1, SystemError::FromErrno(errno).text};
    // Most of the time nobody else holds it: taken at once, without a thread.
    int error = 0;
    do
        error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    while (error == EINTR);
    if (error == EWOULDBLOCK) {
        auto queued = std::make_shared<QueuedLock>();
        try {
            std::thread(waitInQueue, queued, fd).detach();
        } catch (const std::system_error &e) {
            ::close(fd);
            return {State::Failed, -1, QString::fromLocal8Bit(e.what())};
        }
        const auto deadline = std::chrono::steady_clock::now() + bound;
        bool stopped = false;
        const bool ended = RunThrough(wait, [&](const std::stop_token &stop) {
            std::unique_lock lock(queued->mutex);
            queued->changed.wait_until(lock, stop, deadline, [&] { return queued->returned; });
            stopped = stop.stop_requested();
            if (!queued->returned)
                queued->givenUp = true; // the thread owns the descriptor from here on
        });
        stopped = stopped || !ended;
        const std::lock_guard lock(queued->mutex);
        if (queued->givenUp)
            return {stopped ? State::Stopped : State::TimedOut, -1, {}};
        if (stopped) {
            ::close(fd); // asked to stop as the lock came: let it go again
            return {State::Stopped, -1, {}};
        }
        error = queued->error;
    }
    if (error == 0)
        return {State::Held, fd, {}};
    ::close(fd);
    return {cannotLock(error) ? State::Unsupported : State::Failed, -1, SystemError::FromErrno(error).text};
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_); // lets the lock go
}
