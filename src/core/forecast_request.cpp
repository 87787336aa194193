// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/forecast_request.h"

#include "core/chosen_places.h"
#include "core/forecast_fold.h"
#include "core/platform/exception.h"
#include "core/platform/temp_file.h"

#include <algorithm>

FetchedAnswer FetchAnswer(const QString &url, ForecastEndpoint asked, const ForecastSettings &settings,
                          const TransferWait &wait)
{
    FetchedAnswer answer;
    const NewTempFile temporary = CreateTempFile(QStringLiteral("vm"));
    if (temporary.error.code != 0) {
        answer.fileError = temporary.error;
        return answer;
    }
    answer.fileName = temporary.path;
    DownloadLimits limits;
    limits.timeout = settings.Timeout;
    limits.connectTimeout = std::min(limits.connectTimeout, settings.Timeout);
    limits.maxBytes = LargestAnswer(asked);
    answer.result = UrlDownloadToFile(url, *temporary.file, limits, wait);
    // The file as written, read through the descriptor that made it.
    answer.text = temporary.file->readAll();
    return answer;
}

ServiceAnswer FetchServiceForecast(const QString &place, const ForecastSettings &settings, RefusedKeys &refusedByDaily,
                                   const QDateTime &now, const TransferWait &wait)
{
    // The daily forecast; for a key that the daily endpoint refuses, the 3-hour one, asked once.
    ServiceAnswer answer {FirstEndpoint(settings, refusedByDaily), {}};
    answer.answer = FetchAnswer(RequestUrl(settings, answer.endpoint, place), answer.endpoint, settings, wait);
    if (answer.answer.fileError.code == 0 && FallsBackToThreeHour(settings, answer.endpoint, answer.answer.result)) {
        refusedByDaily.Add(settings);
        answer.endpoint = ForecastEndpoint::ThreeHour;
        answer.answer = FetchAnswer(RequestUrl(settings, answer.endpoint, place), answer.endpoint, settings, wait);
    }
    // The 3-hour steps folded into days, so that the document has the daily forecast's shape.
    if (answer.endpoint == ForecastEndpoint::ThreeHour)
        answer.answer.text = FoldThreeHourForecast(answer.answer.text, now);
    return answer;
}

PlaceLookup LookUpPlace(const QString &typed, const ForecastSettings &settings, const TransferWait &wait)
{
    PlaceLookup lookup;
    lookup.storedAs = typed;
    // A name among whose places the user chose before goes to that place at once; a narrowed
    // one is always searched, and names its place itself.
    const bool narrowed = typed.contains(u',');
    if (!narrowed) {
        if (std::optional<FoundPlace> chosen = ChosenPlaces::Find(typed)) {
            lookup.storedAs = NarrowedPlaceName(*chosen);
            lookup.place = std::move(chosen);
            return lookup;
        }
    }
    lookup.search = FetchAnswer(RequestUrl(settings, ForecastEndpoint::PlaceSearch, typed),
                                ForecastEndpoint::PlaceSearch, settings, wait);
    if (lookup.search->fileError.code != 0 || lookup.search->result.status != DownloadStatus::Ok)
        return lookup;
    const std::vector<FoundPlace> found = ReadPlaceSearch(lookup.search->text);
    if (found.empty()) {
        throw Exception(
            QStringLiteral("No place named \"%1\" was found.").arg(OutsideText(typed, settings.ForecastApiKey)));
    }
    // The best match, unless the name is the very name of one place or of several: then that
    // one, or the one the user chooses.
    std::vector<FoundPlace> named = narrowed ? std::vector<FoundPlace>() : PlacesNamed(typed, found);
    if (named.size() < 2)
        lookup.place = named.empty() ? found.front() : named.front();
    else
        lookup.choices = std::move(named);
    return lookup;
}
