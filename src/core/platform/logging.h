// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// The program's logging categories, switched as any Qt category is: QT_LOGGING_RULES, for
// example "velmora2.*.debug=true". Nothing logged carries the key: a download logs its host,
// never its URL's query.

#include <QLoggingCategory>

/// "velmora2": what ends the program (an exception that reached the entry point).
Q_DECLARE_LOGGING_CATEGORY(lcProgram)
/// "velmora2.download": each download's host, how it ended and how long it took.
Q_DECLARE_LOGGING_CATEGORY(lcDownload)
/// "velmora2.settings": the settings file read and stored, and why a store failed.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
/// "velmora2.places": the places chosen among places of one name, read and kept.
Q_DECLARE_LOGGING_CATEGORY(lcPlaces)
/// "velmora2.store": the last forecasts stored and read, and why a file was ignored or not written.
Q_DECLARE_LOGGING_CATEGORY(lcStore)
