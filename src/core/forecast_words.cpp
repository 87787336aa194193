// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/forecast_words.h"

#include "core/platform/date_conversion.h"

#include <QStringList>

namespace {
QString withDecimalComma(const QString &number)
{
    // QString::replace edits in place, so the caller's number is copied first.
    QString spoken = number;
    return spoken.replace(u'.', u',');
}
} // namespace

QString SpokenTemperature(const QString &number)
{
    const double value = number.toDouble();
    return withDecimalComma(number)
        + (value == 1 || value == -1 ? QStringLiteral(" graad Celsius") : QStringLiteral(" graden Celsius"));
}

QString SpokenWind(const QString &number)
{
    return withDecimalComma(number) + QStringLiteral(" meter per seconde");
}

QString SpokenLowest(const QString &number)
{
    return QStringLiteral("laagste temperatuur ") + SpokenTemperature(number);
}

QString SpokenHighest(const QString &number)
{
    return QStringLiteral("hoogste temperatuur ") + SpokenTemperature(number);
}

QString SpokenWindSpeed(const QString &number)
{
    return QStringLiteral("wind ") + SpokenWind(number);
}

QString SpokenDay(const QString &weekday, const QString &condition, const QString &lowest, const QString &highest,
                  const QString &wind)
{
    // The three numbers must come in raw, with a decimal point, as the helpers add the words. An
    // empty condition still leaves its separator.
    return QStringList {weekday, condition, SpokenLowest(lowest), SpokenHighest(highest), SpokenWindSpeed(wind)}.join(
        QStringLiteral(", "));
}

QString SpokenPlace(const QString &name, const QString &country)
{
    return country.isEmpty() ? name : name + QStringLiteral(", ") + country;
}

// An invalid date has dayOfWeek 0 and so also yields "zondag"; callers must check validity first.
QString DutchWeekdayName(const QDate &date)
{
    static const char *const names[] = {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"};
    // Qt counts Monday as 1 and Sunday as 7; the table starts on Sunday.
    return QLatin1String(names[date.dayOfWeek() % 7]);
}

// For example, "2027-01-03" is passed to StrToDate as "03-01-2027" and gives "zondag".
QString DutchWeekdayOfDay(const QString &day)
{
    // The year, month and day by position, rebuilt as day-month-year.
    return DutchWeekdayName(StrToDate(day.mid(8, 2) + u'-' + day.mid(5, 2) + u'-' + day.mid(0, 4)));
}
