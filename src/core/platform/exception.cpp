// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/exception.h"

#include "core/platform/system_error.h"

#include <QCoreApplication>

// Builds exceptions whose text is kept twice, as what() returns a pointer into UTF-8 bytes that
// must outlive the call.
Exception::Exception(const QString &message) : message_(message), utf8_(message.toUtf8())
{}

Exception TaskNotStarted(const std::system_error &error)
{
    // The error's code is taken as an errno value.
    return Exception(QStringLiteral("%1 cannot start a task: %2")
                         .arg(QCoreApplication::applicationName(), SystemError::FromErrno(error.code().value()).text));
}
