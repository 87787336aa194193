// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

/// Why an operation outside the program failed: a code (0 means no failure) and a text for it.
/// The code is an errno value for the system's own operations; a failed download describes
/// itself with the server's HTTP status or libcurl's result code instead.
struct SystemError
{
    int code = 0;
    QString text;

    /// The error for an errno value, with the C library's text for it.
    static SystemError FromErrno(int errnum);
};
