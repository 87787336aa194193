// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// Open-Meteo's answers, read: the place its search found, and its daily forecast turned into
// a document of the forecast service's daily forecast, which the binding reads.

#include <QByteArray>
#include <QString>

#include <optional>

/// The place Open-Meteo's search found: its name, its country's code (may be empty) and its
/// coordinates as the shortest texts that read back as the numbers the answer gave.
struct FoundPlace
{
    QString name;
    QString countryCode;
    QString latitude;
    QString longitude;
};

/// The first place of a place search's `answer`; nothing when it found none (no "results", or
/// an empty list). Raises "Open-Meteo's place search answer is not usable: WHY" for anything
/// else that is not the JSON it sends.
std::optional<FoundPlace> ReadPlaceSearch(const QByteArray &answer);

/// Open-Meteo's daily forecast `answer` as a document of the daily forecast's shape for
/// `place`: location, credit, and one "time" element per day in the order given, its date as
/// given, for the first three days whose four values are all there and whose weather code has
/// a condition; numbers written as the answer gave them. Raises "Open-Meteo's answer is not a
/// forecast: WHY" for an answer that is not the JSON it sends (not JSON, no "daily", lists of
/// other types or lengths), and the folds' "holds no forecast days" when no day is usable. The
/// same in every time zone and locale.
QByteArray OpenMeteoToDaily(const QByteArray &answer, const FoundPlace &place);
