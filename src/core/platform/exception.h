// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <system_error>

/// The program's one exception family: a message a user can act on. The application object
/// shows every Exception that escapes an event handler in its error box.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);

    /// The message as shown to the user, without the full stop the error box may add.
    const QString &Message() const noexcept { return message_; }
    /// The message in UTF-8.
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

/// The Exception for a thread the system would not start (at the user's process limit, or out
/// of memory for its stack): "Velmora 2 cannot start a task: REASON", after the application's
/// name.
Exception TaskNotStarted(const std::system_error &error);

/// The silent abort: it ends an event handler without a word to the user.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QString()) {}
};
