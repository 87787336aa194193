/*
 * Turns an errno value into a SystemError, with empty text for 0.
 */
#include "platform/system_error.h"

#include <cstring>

SystemError SystemError::FromErrno(int errnum)
{
    return {errnum, errnum == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errnum))};
}
