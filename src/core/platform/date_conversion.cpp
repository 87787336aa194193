// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/date_conversion.h"

#include "core/platform/exception.h"

#include <QRegularExpression>

// A pattern settles the form and QDate the calendar, with one message for either failure.
QDate StrToDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(R"(^(\d{1,2})-(\d{1,2})-(\d{1,4})$)"));
    const QRegularExpressionMatch parts = form.match(text);
    // "31-02-2016" matches the pattern but gives an invalid date; "20-09-16" means the year 16,
    // not 2016.
    const QDate date = parts.hasMatch()
        ? QDate(parts.captured(3).toInt(), parts.captured(2).toInt(), parts.captured(1).toInt())
        : QDate();
    if (!date.isValid() || date.year() < 1)
        throw Exception(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}
