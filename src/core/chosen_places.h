// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include "core/open_meteo.h"

#include <QString>

#include <optional>

/// The places the user chose among places of one name, by the text typed, so that the same text
/// goes to the same place again without a question or a search, also in later runs. They are
/// kept in velmora2/chosen-places.json in the user's state folder (see UserStateFolder), the
/// folder and the file for the user alone, the file written whole or not at all; at most
/// MaxPlaces texts, the one chosen longest ago left out first. The file is outside input: one
/// that cannot be read or is not what the program writes counts as empty, with a log line.
namespace ChosenPlaces {
constexpr int MaxPlaces = 100;
/// Far above what MaxPlaces choices take.
constexpr qint64 MaxSize = 256 * 1024;

QString FileName();
/// The place chosen for `typed` (compared as FoldedPlaceName folds), or nothing.
std::optional<FoundPlace> Find(const QString &typed);
/// Keeps `place` as the choice for `typed`, first; a file that cannot be written costs a log
/// line, nothing else.
void Remember(const QString &typed, const FoundPlace &place);
} // namespace ChosenPlaces
