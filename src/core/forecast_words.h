// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// A forecast in the words a screen reader hears in the forecast window, which the command
// line prints as well.

#include <QDate>
#include <QString>

/// A temperature as a screen reader reads it out in Dutch: `number` with a decimal comma for its
/// point, digits as written, and "graad Celsius" for exactly 1 or -1, else "graden Celsius"
/// ("12,43 graden Celsius", "1 graad Celsius"); a speech synthesizer reads a point as "punt".
QString SpokenTemperature(const QString &number);

/// A wind speed in metres per second as a screen reader reads it out: "9,50 meter per seconde".
QString SpokenWind(const QString &number);

/// The day's lowest and highest temperature and its wind as a screen reader hears them:
/// "laagste temperatuur 1,0 graad Celsius", "hoogste temperatuur …", "wind 4,47 meter per seconde".
QString SpokenLowest(const QString &number);
QString SpokenHighest(const QString &number);
QString SpokenWindSpeed(const QString &number);

/// A day as one sentence, without its full stop: "zondag, zware regen, laagste temperatuur 1,0
/// graad Celsius, hoogste temperatuur 3,3 graden Celsius, wind 4,47 meter per seconde".
QString SpokenDay(const QString &weekday, const QString &condition, const QString &lowest, const QString &highest,
                  const QString &wind);

/// The place as a screen reader hears it first: its name, and its country where it has one
/// ("Utrecht, NL").
QString SpokenPlace(const QString &name, const QString &country);

/// The Dutch name of `date`'s weekday ("zondag").
QString DutchWeekdayName(const QDate &date);

/// The Dutch weekday of a day written "YYYY-MM-DD"; raises "'DD-MM-YYYY' is not a valid date"
/// (the text as rebuilt) when it names no date.
QString DutchWeekdayOfDay(const QString &day);
