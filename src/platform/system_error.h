#pragma once

#include <QString>

/// Why a system operation failed: its code (0 means no failure) and the system's text for it.
struct SystemError
{
    int code = 0;
    QString text;

    /// The error for an errno value, with the C library's text for it.
    static SystemError FromErrno(int errnum);
};
