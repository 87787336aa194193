// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// Loads arbitrary bytes as a forecast answer and reads it the way the program does, as a daily
// answer, as a 3-hour answer folded into days, and as Open-Meteo's place search and JSON
// forecast turned into a daily document: every read of the forecast window
// and every getter of the binding, each of which may raise as the format allows, none of which
// may crash, leak or touch memory it does not own.

#include "core/daily.h"
#include "core/forecast_fold.h"
#include "core/open_meteo.h"
#include "core/platform/date_conversion.h"
#include "core/platform/interface.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace {
// Runs one read; an Exception is an allowed outcome of any read of a malformed document.
void attempt(const std::function<void()> &read)
{
    try {
        read();
    } catch (const Exception &) {}
}

void readDay(const Ref<IXMLweatherdataType> &weatherdata, int i)
{
    // What the forecast window reads of a day, as it reads it.
    attempt([&] {
        const QString day = weatherdata->Forecast()->Time(i)->Day();
        StrToDate(day.mid(8, 2) + u'-' + day.mid(5, 2) + u'-' + day.mid(0, 4));
    });
    attempt([&] { static_cast<void>(weatherdata->Forecast()->Time(i)->Symbol()->Var().mid(2, 1)); });
    attempt([&] { weatherdata->Forecast()->Time(i)->Symbol()->Number(); });
    attempt([&] { weatherdata->Forecast()->Time(i)->Symbol()->Name(); });
    attempt([&] { weatherdata->Forecast()->Time(i)->Temperature()->Min(); });
    attempt([&] { weatherdata->Forecast()->Time(i)->Temperature()->Max(); });
    attempt([&] { weatherdata->Forecast()->Time(i)->WindSpeed()->Mps(); });
    // Every other getter of a day.
    attempt([&] {
        const Ref<IXMLtimeType> time = weatherdata->Forecast()->Time(i);
        attempt([&] { time->Precipitation(); });
        attempt([&] { time->WindDirection()->Deg(); });
        attempt([&] { time->WindDirection()->Code(); });
        attempt([&] { time->WindDirection()->Name(); });
        attempt([&] { time->WindSpeed()->Name(); });
        attempt([&] { time->Temperature()->Day(); });
        attempt([&] { time->Temperature()->Night(); });
        attempt([&] { time->Temperature()->Eve(); });
        attempt([&] { time->Temperature()->Morn(); });
        attempt([&] { time->Pressure()->Unit(); });
        attempt([&] { time->Pressure()->Value(); });
        attempt([&] { time->Humidity()->Value(); });
        attempt([&] { time->Humidity()->Unit(); });
        attempt([&] { time->Clouds()->Value(); });
        attempt([&] { time->Clouds()->All(); });
        attempt([&] { time->Clouds()->Unit(); });
    });
}

void readDocument(const Ref<IXMLweatherdataType> &weatherdata)
{
    attempt([&] { weatherdata->Location()->Name(); });
    for (int i = 0; i < 3; ++i)
        readDay(weatherdata, i);
    attempt([&] { weatherdata->Forecast()->Count(); });
    attempt([&] { weatherdata->Credit(); });
    attempt([&] { weatherdata->Location()->Type(); });
    attempt([&] { weatherdata->Location()->Country(); });
    attempt([&] { weatherdata->Location()->Timezone(); });
    attempt([&] { weatherdata->Location()->Location()->Altitude(); });
    attempt([&] { weatherdata->Location()->Location()->Latitude(); });
    attempt([&] { weatherdata->Location()->Location()->Longitude(); });
    attempt([&] { weatherdata->Location()->Location()->Geobase(); });
    attempt([&] { weatherdata->Location()->Location()->Geobaseid(); });
    attempt([&] { weatherdata->Meta()->Lastupdate(); });
    attempt([&] { weatherdata->Meta()->Calctime(); });
    attempt([&] { weatherdata->Meta()->Nextupdate(); });
    attempt([&] { weatherdata->Sun()->Rise(); });
    attempt([&] { weatherdata->Sun()->Set(); });
    attempt([&] { weatherdata->XML(); });
}

// Loads an answer and reads it as the click does.
void readAnswer(const QByteArray &answer)
{
    TXMLDocument document;
    try {
        document.LoadFromXML(answer);
    } catch (const Exception &) {
        return; // not XML: the click ends here
    }
    const Ref<IXMLweatherdataType> weatherdata = BindWeatherData(&document);
    if (weatherdata)
        readDocument(weatherdata);
}
} // namespace

// Every input is read as a daily answer, as a 3-hour answer folded into days first, and as
// Open-Meteo's two answers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);
    const QByteArray answer = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    readAnswer(answer);
    try {
        readAnswer(FoldThreeHourForecast(answer, now));
    } catch (const Exception &) {
        // a forecast without a day: the click ends here
    }
    // Open-Meteo's answers: a place found in the input, else a fixed one, and the input as
    // its forecast. Raising is the click's end for an answer that is not Open-Meteo's.
    try {
        const std::vector<FoundPlace> found = ReadPlaceSearch(answer);
        const FoundPlace place = found.empty() ? FoundPlace {QStringLiteral("Utrecht"), QStringLiteral("NL"),
                                                             QStringLiteral("52.1"), QStringLiteral("5.1")}
                                               : found.front();
        for (const FoundPlace &named : PlacesNamed(place.name, found))
            (void)PlaceRow(named);
        readAnswer(OpenMeteoToDaily(answer, place));
    } catch (const Exception &) {}
    return 0;
}
