// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/transfer_wait.h"

#include <QtGlobal>

#include <utility>

bool RunThrough(const TransferWait &wait, const std::function<void(std::stop_token stop)> &job)
{
    if (!wait) {
        job(std::stop_token());
        return true;
    }
    // What the job uses lives in the caller's frame: it must be done with it before this returns.
    bool returned = false;
    const bool completed = wait([&](std::stop_token stop) {
        job(std::move(stop));
        returned = true;
    });
    Q_ASSERT_X(returned, "RunThrough", "the wait returned before the job");
    return completed;
}
