// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// How a forecast is asked, whoever asks it (the main window's click, the command line): the
// answers fetched into temporary files, the forecast service's endpoints in their order, and the
// place Open-Meteo's search finds. What is said to the user, and who chooses among places, is
// the asker's.

#include "core/forecast_service.h"
#include "core/open_meteo.h"
#include "core/platform/download.h"
#include "core/platform/system_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

/// An answer as its temporary file holds it.
struct FetchedAnswer
{
    DownloadResult result;
    QByteArray text; ///< empty unless the download succeeded
    QString fileName; ///< the temporary file; empty when none could be made
    SystemError fileError; ///< why no temporary file could be made; code 0 when it was
};

/// Downloads `url`, which asks `asked`, into a new temporary file "vm??????.tmp" (up to the
/// endpoint's LargestAnswer, within the settings' time-out) and reads it back, through `wait`.
FetchedAnswer FetchAnswer(const QString &url, ForecastEndpoint asked, const ForecastSettings &settings,
                          const TransferWait &wait);

/// The forecast service's answer for `place`: the daily forecast, or for a key that the daily
/// endpoint refuses the 3-hour one (once `refusedByDaily` knows so, at once), folded into days
/// from the place's today at `now`. `endpoint` is the one that answered.
struct ServiceAnswer
{
    ForecastEndpoint endpoint;
    FetchedAnswer answer;
};
ServiceAnswer FetchServiceForecast(const QString &place, const ForecastSettings &settings, RefusedKeys &refusedByDaily,
                                   const QDateTime &now, const TransferWait &wait);

/// What Open-Meteo's place search gives for the text typed: the place to ask the forecast of;
/// or, where several places carry the name, those among which the user chooses; or the failed
/// search. A name among whose places the user chose before goes to that place without a
/// search; a narrowed name ("Paris, Texas") always takes the best match.
struct PlaceLookup
{
    std::optional<FoundPlace> place;
    std::vector<FoundPlace> choices;
    /// The search's answer, when it was asked; a failed download leaves neither a place nor
    /// choices.
    std::optional<FetchedAnswer> search;
    /// The name the forecast is stored under: the text typed, or the chosen place's narrowed
    /// name (NarrowedPlaceName).
    QString storedAs;
};
/// Raises "No place named "PLACE" was found." when the search finds none, and
/// ReadPlaceSearch's Exception for an answer that is not Open-Meteo's.
PlaceLookup LookUpPlace(const QString &typed, const ForecastSettings &settings, const TransferWait &wait);
