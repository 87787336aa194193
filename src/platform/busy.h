#pragma once

#include <atomic>
#include <functional>

/// While a Busy lives, the program waits for something outside it: the busy cursor shows over
/// its windows, and what the user does to them (keys, mouse buttons, the wheel, presses through
/// the accessibility interface) is dropped, so that nothing the user does can start or change
/// anything until the wait ends. Painting, window-manager requests and timers go on. Needs the
/// application object.
class Busy
{
public:
    Busy();
    ~Busy();
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

    /// Whether a Busy lives: a button ignores its clicks then.
    static bool Active();
};

/// Runs `job` on a thread of its own while this thread's event loop goes on, busy, and returns
/// true when the job has ended. When the application quits meanwhile, it sets the flag the job
/// is given, waits for the job to end and returns false.
bool RunWhileBusy(const std::function<void(const std::atomic<bool> &cancel)> &job);
