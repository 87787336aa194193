// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The forecast binding against pugixml itself: loading a three-day document, and reading the
// 22 values the forecast window shows (place name; day, condition number, code and text,
// lowest and highest temperature and wind speed of three days); and folding a forty-step
// 3-hour answer into days against pugixml parsing the same answer; and the memory a 16-day
// answer takes, loaded, bound and read, against pugixml's document of it; and reading every day
// of 1,000 and of 4,000.

#include "core/daily.h"
#include "core/forecast_fold.h"
#include "core/open_meteo.h"
#include "core/platform/interface.h"
#include "forecast_standin.h"
#include "open_meteo_standin.h"

#include <QJsonDocument>
#include <QString>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <valgrind/callgrind.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {
const char *const threeDays = VELMORA2_TEST_DATA "/forecast_full.xml";

void readValues(const Ref<IXMLweatherdataType> &weatherdata, benchmark::State &state)
{
    benchmark::DoNotOptimize(weatherdata->Location()->Name());
    for (int i = 0; i < 3; ++i) {
        benchmark::DoNotOptimize(weatherdata->Forecast()->Time(i)->Day());
        benchmark::DoNotOptimize(weatherdata->Forecast()->Time(i)->Symbol()->Number());
        benchmark::DoNotOptimize(weatherdata->Forecast()->Time(i)->Symbol()->Var());
        benchmark::DoNotOptimize(weatherdata->Forecast()->Time(i)->Symbol()->Name());
        benchmark::DoNotOptimize(weatherdata->Forecast()->Time(i)->Temperature()->Min());
        benchmark::DoNotOptimize(weatherdata->Forecast()->Time(i)->Temperature()->Max());
        benchmark::DoNotOptimize(weatherdata->Forecast()->Time(i)->WindSpeed()->Mps());
    }
    state.counters["values"] = 22;
}

void readThroughBinding(TXMLDocument &document, benchmark::State &state)
{
    readValues(BindWeatherData(&document), state);
}

// The same 22 values straight from pugixml, each as the text the window needs.
void readThroughPugixml(const pugi::xml_document &document, benchmark::State &state)
{
    const pugi::xml_node weatherdata = document.child("weatherdata");
    benchmark::DoNotOptimize(QString::fromUtf8(weatherdata.child("location").child_value("name")));
    pugi::xml_node time = weatherdata.child("forecast").child("time");
    for (int i = 0; i < 3; ++i, time = time.next_sibling("time")) {
        const pugi::xml_node symbol = time.child("symbol");
        const pugi::xml_node temperature = time.child("temperature");
        benchmark::DoNotOptimize(QString::fromUtf8(time.attribute("day").value()));
        benchmark::DoNotOptimize(std::atoi(symbol.attribute("number").value()));
        benchmark::DoNotOptimize(QString::fromUtf8(symbol.attribute("var").value()));
        benchmark::DoNotOptimize(QString::fromUtf8(symbol.attribute("name").value()));
        benchmark::DoNotOptimize(QString::fromUtf8(temperature.attribute("min").value()));
        benchmark::DoNotOptimize(QString::fromUtf8(temperature.attribute("max").value()));
        benchmark::DoNotOptimize(QString::fromUtf8(time.child("windSpeed").attribute("mps").value()));
    }
    state.counters["values"] = 22;
}

void BM_Load_Binding(benchmark::State &state)
{
    for (auto _ : state) {
        TXMLDocument document;
        document.LoadFromFile(QString::fromUtf8(threeDays));
    }
}

void BM_Load_Pugixml(benchmark::State &state)
{
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(threeDays));
    }
}

// The reads are timed by the wall clock around them alone (UseManualTime): pausing the
// benchmark's timers for the load between them would cost more than the reads themselves.
template<class Read>
void timeRead(benchmark::State &state, Read &&read)
{
    const auto start = std::chrono::steady_clock::now();
    read();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// What a click does: binds a document loaded afresh, then reads. The load, as a click's, frees
// the document before; it is not timed.
void BM_Read22_Binding(benchmark::State &state)
{
    TXMLDocument document;
    for (auto _ : state) {
        document.LoadFromFile(QString::fromUtf8(threeDays));
        timeRead(state, [&] { readThroughBinding(document, state); });
    }
}

// The reads again on a document bound once, its node objects made by the first pass: what the
// binding adds to a read when nothing new is created.
void BM_Read22Again_Binding(benchmark::State &state)
{
    TXMLDocument document;
    document.LoadFromFile(QString::fromUtf8(threeDays));
    const Ref<IXMLweatherdataType> weatherdata = BindWeatherData(&document);
    for (auto _ : state)
        timeRead(state, [&] { readValues(weatherdata, state); });
}

void BM_Read22_Pugixml(benchmark::State &state)
{
    pugi::xml_document document;
    document.load_file(threeDays);
    for (auto _ : state)
        timeRead(state, [&] { readThroughPugixml(document, state); });
}
// Under callgrind (bench/instructions.sh) the instructions of one of the side-by-side reads,
// named by VELMORA2_COLLECT ("fresh", "again" or "pugixml"), and how many times it ran.
struct Collected
{
    const char *const read = std::getenv("VELMORA2_COLLECT");
    long long times = 0;
    ~Collected()
    {
        if (read)
            std::fprintf(stderr, "collected %s %lld\n", read, times);
    }
    template<class Read>
    void operator()(const char *name, Read &&readOnce)
    {
        const bool collect = read && std::strcmp(read, name) == 0;
        if (collect)
            CALLGRIND_TOGGLE_COLLECT;
        readOnce();
        if (collect) {
            CALLGRIND_TOGGLE_COLLECT;
            ++times;
        }
    }
} collected;

// The three reads above in turn in every iteration, so that their ratios come from the same
// moments of a machine whose speed wanders: reads of a document loaded anew and bound, the same
// reads again, and pugixml's. The counters are the first two's times over pugixml's.
void BM_Read22_SideBySide(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    TXMLDocument document;
    pugi::xml_document pugixmlDocument;
    pugixmlDocument.load_file(threeDays);
    Clock::duration fresh {}, again {}, pugixml {};
    for (auto _ : state) {
        document.LoadFromFile(QString::fromUtf8(threeDays));
        Ref<IXMLweatherdataType> weatherdata;
        const auto start = Clock::now();
        collected("fresh", [&] {
            weatherdata = BindWeatherData(&document);
            readValues(weatherdata, state);
        });
        const auto readFresh = Clock::now();
        collected("again", [&] { readValues(weatherdata, state); });
        const auto readAgain = Clock::now();
        collected("pugixml", [&] { readThroughPugixml(pugixmlDocument, state); });
        const auto end = Clock::now();
        fresh += readFresh - start;
        again += readAgain - readFresh;
        pugixml += end - readAgain;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["fresh_x_pugixml"] = double(fresh.count()) / double(pugixml.count());
    state.counters["again_x_pugixml"] = double(again.count()) / double(pugixml.count());
}

// The bytes the C library has handed out and not had back.
long long bytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return (long long)(info.uordblks + info.hblkhd);
}

// The memory a click's document takes for a 16-day answer: loaded, bound and read as the click
// reads it, against pugixml's document of the same answer alone.
QByteArray sixteenDays()
{
    return ForecastStandIn::ForecastXml(QStringLiteral("Utrecht"), QDate(2026, 12, 15), 16, QStringLiteral("metric"),
                                        QStringLiteral("nl"));
}

void BM_Memory16Days_Program(benchmark::State &state)
{
    const QByteArray answer = sixteenDays();
    for (auto _ : state) {
        const long long before = bytesInUse();
        TXMLDocument document;
        document.LoadFromXML(answer);
        readThroughBinding(document, state);
        state.counters["bytes"] = double(bytesInUse() - before);
    }
    state.counters["answer_bytes"] = double(answer.size());
}

void BM_Memory16Days_Pugixml(benchmark::State &state)
{
    const QByteArray answer = sixteenDays();
    for (auto _ : state) {
        const long long before = bytesInUse();
        pugi::xml_document document;
        document.load_buffer(answer.constData(), size_t(answer.size()));
        state.counters["bytes"] = double(bytesInUse() - before);
    }
}

// What the process holds after an answer of 4 MiB of tiny elements, all listed, and ten ordinary
// clicks' documents, above the ten ordinary ones alone: nothing of the large one may stay.
void BM_MemoryAfterLargeAnswer(benchmark::State &state)
{
    const QByteArray ordinary = sixteenDays();
    const QByteArray large = "<weatherdata>" + QByteArray(4 << 20, 'x').replace("xxxx", "<a/>") + "</weatherdata>";
    const auto tenClicks = [&] {
        for (int click = 0; click < 10; ++click) {
            TXMLDocument document;
            document.LoadFromXML(ordinary);
            readThroughBinding(document, state);
        }
    };
    for (auto _ : state) {
        tenClicks();
        const long long alone = bytesInUse();
        {
            TXMLDocument document;
            document.LoadFromXML(large);
            benchmark::DoNotOptimize(document.DocumentElement()->ChildNodes()->Count());
        }
        tenClicks();
        state.counters["held_MiB"] = double(bytesInUse() - alone) / (1 << 20);
    }
    state.counters["answer_bytes"] = double(large.size());
}

const QDateTime firstStep = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);

void BM_Fold_Program(benchmark::State &state)
{
    const QByteArray answer = ForecastStandIn::ThreeHourXml(QStringLiteral("Utrecht"), firstStep, 40, "nl");
    for (auto _ : state)
        benchmark::DoNotOptimize(FoldThreeHourForecast(answer, firstStep));
    state.counters["answer_bytes"] = double(answer.size());
}

void BM_Fold_PugixmlParse(benchmark::State &state)
{
    const QByteArray answer = ForecastStandIn::ThreeHourXml(QStringLiteral("Utrecht"), firstStep, 40, "nl");
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(answer.constData(), size_t(answer.size())));
    }
}

// Open-Meteo's answer as the program asks it (seven days) and the stand-in sends it, in the real
// service's shape.
QByteArray openMeteoAnswer()
{
    return OpenMeteoForecast({{QStringLiteral("latitude"), QStringLiteral("52.09083")},
                              {QStringLiteral("longitude"), QStringLiteral("5.12222")},
                              {QStringLiteral("forecast_days"), QStringLiteral("7")}},
                             firstStep)
        .body;
}

void BM_OpenMeteoToDaily_Program(benchmark::State &state)
{
    const QByteArray answer = openMeteoAnswer();
    const FoundPlace place {QStringLiteral("Utrecht"), QStringLiteral("NL"), QStringLiteral("52.09083"),
                            QStringLiteral("5.12222")};
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenMeteoToDaily(answer, place));
    state.counters["answer_bytes"] = double(answer.size());
}

void BM_OpenMeteoToDaily_QJsonParse(benchmark::State &state)
{
    const QByteArray answer = openMeteoAnswer();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(answer));
}
// Days written into a new document through the setters, as many as the argument: the bytes a
// day costs stay the same however many there are (each addition updates only the lists of the
// node it was added to).
void BM_WriteDays_Binding(benchmark::State &state)
{
    const int days = int(state.range(0));
    for (auto _ : state) {
        const long long before = bytesInUse();
        TXMLDocument document;
        const Ref<IXMLforecastType> forecast = BindWeatherData(&document)->Forecast();
        for (int i = 0; i < days; ++i) {
            const Ref<IXMLtimeType> time = forecast->AppendTime();
            time->SetDay(QStringLiteral("2026-12-15"));
            time->Symbol()->SetNumber(500);
            time->WindSpeed()->SetMps(QStringLiteral("3.61"));
        }
        state.counters["bytes_per_day"] = double(bytesInUse() - before) / days;
    }
}

// Reads the wind of every day of a document of 4,000 days, with and without "windSpeed"
// elements: a missing one is added on reading, so that reading without them costs the
// additions, not more.
QByteArray daysWithoutWind(bool wind)
{
    QByteArray xml = "<weatherdata><forecast>";
    for (int i = 0; i < 4000; ++i)
        xml += wind ? "<time day=\"2026-12-15\"><windSpeed mps=\"3.61\"/></time>" : "<time day=\"2026-12-15\"/>";
    return xml + "</forecast></weatherdata>";
}

void BM_ReadWindOf4000Days_Binding(benchmark::State &state)
{
    const QByteArray answer = daysWithoutWind(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        TXMLDocument document;
        document.LoadFromXML(answer);
        const Ref<IXMLforecastType> forecast = BindWeatherData(&document)->Forecast();
        const long long before = bytesInUse();
        state.ResumeTiming();
        for (int i = 0; i < 4000; ++i)
            benchmark::DoNotOptimize(forecast->Time(i)->WindSpeed()->Mps());
        state.counters["bytes"] = double(bytesInUse() - before);
    }
}
// Every day of a forecast of as many days as the argument, and the count before each, as a
// reader of all days does: linear, so 4,000 days cost four times what 1,000 do.
void BM_ReadAllDays_Binding(benchmark::State &state)
{
    const int days = int(state.range(0));
    QByteArray xml = "<weatherdata><forecast>";
    for (int i = 0; i < days; ++i)
        xml += "<time day=\"2026-12-15\"><windSpeed mps=\"3.61\"/></time>";
    xml += "</forecast></weatherdata>";
    TXMLDocument document;
    document.LoadFromXML(xml);
    const Ref<IXMLforecastType> forecast = BindWeatherData(&document)->Forecast();
    for (auto _ : state) {
        for (int i = 0; i < forecast->Count(); ++i)
            benchmark::DoNotOptimize(forecast->Time(i)->Day());
    }
    state.counters["days"] = days;
}
} // namespace

BENCHMARK(BM_Load_Binding);
BENCHMARK(BM_Load_Pugixml);
BENCHMARK(BM_Read22_Binding)->UseManualTime();
BENCHMARK(BM_Read22Again_Binding)->UseManualTime();
BENCHMARK(BM_Read22_Pugixml)->UseManualTime();
BENCHMARK(BM_Read22_SideBySide)->UseManualTime();
BENCHMARK(BM_Fold_Program);
BENCHMARK(BM_Fold_PugixmlParse);
BENCHMARK(BM_OpenMeteoToDaily_Program);
BENCHMARK(BM_OpenMeteoToDaily_QJsonParse);
BENCHMARK(BM_Memory16Days_Program)->Iterations(1);
BENCHMARK(BM_Memory16Days_Pugixml)->Iterations(1);
BENCHMARK(BM_MemoryAfterLargeAnswer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDays_Binding)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllDays_Binding)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWindOf4000Days_Binding)
    ->ArgName("with_wind")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
