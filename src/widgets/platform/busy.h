// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <functional>
#include <stop_token>

/// Installs, once, the application's event filter that drops the user's input while a Busy
/// lives. The application installs it at start, before anything else filters its events: a
/// filter installed later runs before it and so still sees every key, as the accessibility
/// bridge's must, which passes keys on to a screen reader (its "where am I", say all and key
/// echo work during a wait). A Busy installs it where nothing has.
void InstallInputDropper();

/// While a Busy lives, the program waits for something outside it: the busy cursor shows over
/// its windows, and what the user does to them (keys, composed text, mouse buttons, the wheel,
/// touch) is dropped, so that nothing the user does can start or change anything until the
/// wait ends; but Escape ends the wait of RunWhileBusy as if the application quit. A modal window opened during the
/// wait (a message box) takes input as usual, so that it can be closed. Painting, window-manager requests and timers go
/// on. Needs the application object; made and ended on its thread only.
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
/// true when the job has ended by itself. When the application quits meanwhile, or the user
/// presses Escape, the job's stop token is asked to stop, the thread is joined and the
/// result is false; input that arrived meanwhile is dropped before the wait ends. The job must
/// end within a few milliseconds of a stop being asked (a stop callback on its token runs on
/// the asking thread, and can wake a wait); it must touch no widget. An exception thrown by
/// the job is thrown again here, on the calling thread, once the job's thread has ended. Raises
/// an Exception when the system will not start the thread.
bool RunWhileBusy(const std::function<void(std::stop_token stop)> &job);

/// Lets this thread's event loop run until `settled` holds, checked every few milliseconds, or
/// for at most `timeoutMs`: input is dropped as while busy, without the busy cursor. For the
/// moments the program waits for the window system or a screen reader.
void WaitWithoutInput(const std::function<bool()> &settled, int timeoutMs);
