// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// The forecast on the command line, for a terminal, a braille line or a status bar: asked as a
// click asks it, printed in the words a screen reader hears in the forecast window, or as JSON.
// It needs no display and never waits on a person.

#include <QStringList>

class QTextStream;

namespace CommandLine {
/// How the command line ends.
enum Status {
    Printed = 0, ///< a forecast printed (a stored one too), or the help or version
    Failed = 1, ///< anything else
    BadUsage = 2, ///< the options are not of their form
    NoSuchPlace = 3, ///< no such place, or several of the name: the one meant must be named
    NoUsableKey = 4, ///< no usable key, or one the service refused
    Unreachable = 5, ///< the service could not be reached, and no forecast of the place is stored
    ServiceFailed = 6, ///< the service refused the request or answered badly
};

/// Whether the program's `arguments` (argv, the program's name first) ask the command line:
/// they hold one of its options (--print, --json, --help, --version). Without them the
/// program starts its windows and reads nothing of its arguments.
bool Asked(const QStringList &arguments);

/// Runs the command line `arguments` (as QCoreApplication::arguments() gives them): prints the
/// forecast on `out`, an error as one line on `err`, and returns the status.
Status Run(const QStringList &arguments, QTextStream &out, QTextStream &err);
} // namespace CommandLine
