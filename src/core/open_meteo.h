// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// Open-Meteo's answers, read: the place its search found, and its daily forecast turned into
// a document of the forecast service's daily forecast, which the binding reads.

#include <QByteArray>
#include <QString>

#include <vector>

/// A place Open-Meteo's search found: its name, its country's code (may be empty) and its
/// coordinates as the shortest texts that read back as the numbers the answer gave; and, where
/// the answer gives them, its province or state and its country in Dutch, and GeoNames' code for
/// its kind ("PPL" a town, "ADM1" a province, "AIRP" an airport).
struct FoundPlace
{
    QString name;
    QString countryCode;
    QString latitude;
    QString longitude;
    QString admin1 = {};
    QString country = {};
    QString featureCode = {};
};

/// The places of a place search's `answer`, best first: every result with a name and
/// coordinates; none when it found none (no "results", or an empty list). Raises "Open-Meteo's
/// place search answer is not usable: WHY" when the first result lacks them, and for anything
/// else that is not the JSON it sends.
std::vector<FoundPlace> ReadPlaceSearch(const QByteArray &answer);

/// The places of `found` that carry the name `typed`, in their order: towns and areas (not an
/// airport or a station, say) whose name is `typed`, case and accents ignored, also with a
/// qualifier in parentheses after it ("Frankfurt (Oder)" carries "Frankfurt"); of places whose
/// rows (PlaceRow) read alike, the first alone.
std::vector<FoundPlace> PlacesNamed(const QString &typed, const std::vector<FoundPlace> &found);

/// `name` as names are compared: case folded, accents left out, blanks around it dropped.
QString FoldedPlaceName(const QString &name);

/// The place as a row of a choice among places of one name: its name, its province or state
/// (when given and not the same as the name) and its country, joined by ", " ("Paris, Texas,
/// Verenigde Staten").
QString PlaceRow(const FoundPlace &place);

/// The place as a narrowed name that finds it again: its name and its province or state where
/// the row names one, else its name and its country's code ("Bergen, Noord-Holland",
/// "Utrecht, NL"), else its name alone.
QString NarrowedPlaceName(const FoundPlace &place);

/// Open-Meteo's daily forecast `answer` as a document of the daily forecast's shape for
/// `place`: location (with the place's offset from UTC where the answer gives it), credit,
/// and one "time" element per day in the order given, its date as given, for the first three
/// days whose four values are all there and whose weather code has a condition; numbers
/// written as the answer gave them. Raises "Open-Meteo's answer is not a forecast: WHY" for an
/// answer that is not the JSON it sends (not JSON, no "daily", lists of other types or
/// lengths), and the folds' "holds no forecast days" when no day is usable. The same in every
/// time zone and locale.
QByteArray OpenMeteoToDaily(const QByteArray &answer, const FoundPlace &place);
