// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/system_error.h"

#include <system_error>

SystemError SystemError::FromErrno(int errnum)
{
    // The standard library's message is made with strerror_r: safe while other threads run.
    return {errnum, errnum == 0 ? QString() : QString::fromStdString(std::generic_category().message(errnum))};
}
