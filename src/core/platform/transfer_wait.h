// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <functional>
#include <stop_token>

/// How the program waits for something outside it (the network, another program's lock): runs
/// `job` (on a thread of its own, or on this one) and returns only once `job` has returned:
/// true when it ended by itself, false when it was asked to stop through its token. The job
/// must return within milliseconds of a stop. The program's windows give one that keeps them
/// painting, busy (RunWhileBusy); an empty one means: run the job here, to its end.
using TransferWait = std::function<bool(const std::function<void(std::stop_token stop)> &job)>;

/// Runs `job` through `wait`, or here when `wait` is empty; returns what the wait returns.
/// Asserts that the wait kept its contract: the job had returned when the wait did.
bool RunThrough(const TransferWait &wait, const std::function<void(std::stop_token stop)> &job);
