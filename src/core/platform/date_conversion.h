// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QDate>
#include <QString>

/// Reads `text` as a day-month-year date with "-" between the parts (the Dutch short-date
/// form, "20-09-2016"), whatever the user's locale: one or two digits for the day and the
/// month, one to four for the year. Anything else, or a day that does not exist, raises
/// "'<text>' is not a valid date".
QDate StrToDate(const QString &text);
