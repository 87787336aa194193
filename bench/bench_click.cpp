// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// One click, from the button to the forecast window filled, against fetching the same answer
// from the same stand-in service with libcurl alone; the click's cost as the answer grows; and
// the click of a free key (the daily forecast refused, the 3-hour one asked and folded) against
// libcurl fetching both answers; and the click without a key (Open-Meteo's place search, then its
// forecast turned into a daily document) against libcurl fetching the same two answers; and how
// soon the windows take input again after Escape during a click; and what an Open-Meteo answer of
// 3.9 MiB costs the click in time, stall and memory; and what the store of last forecasts costs:
// a forecast stored (with the places offered read again) in a full store, and the time from the
// last box of a click that cannot reach the service to the stored forecast shown.

#include "core/forecast_store.h"
#include "forecast_fixture.h"
#include "widgets/platform/busy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>

namespace {
size_t keep(char *data, size_t size, size_t count, void *body)
{
    static_cast<std::string *>(body)->append(data, size * count);
    return size * count;
}

// Fetches `url` with libcurl alone; the body's size, or -1 when the transfer fails.
qsizetype fetch(const QString &url)
{
    const QByteArray address = url.toUtf8();
    CURL *curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return code == CURLE_OK ? qsizetype(body.size()) : -1;
}

// A forecast of `days` days: three whole ones, then bare "time" elements, so that even 100,000
// of them stay below the program's 4 MiB limit on an answer.
QByteArray forecastOf(int days)
{
    QByteArray xml = readFile(testData(QStringLiteral("forecast_full.xml")));
    QByteArray more;
    for (int i = 3; i < days; ++i)
        more += "<time day=\"2016-09-2" + QByteArray::number(i % 10) + "\"/>";
    return xml.replace("</forecast>", more + "</forecast>");
}

void BM_Click_Program(benchmark::State &state)
{
    ForecastFixture fixture;
    const QByteArray answer = forecastOf(int(state.range(0)));
    fixture.service.ServeDocument(answer);
    for (auto _ : state)
        fixture.Ask(QStringLiteral("Utrecht"));
    if (!fixture.boxes.boxes.isEmpty() || fixture.forecast.lblwWindDay3->Caption() != QLatin1String("12.9 mps"))
        state.SkipWithError("the click did not fill the forecast window");
    state.counters["answer_bytes"] = double(answer.size());
}

void BM_Click_CurlAlone(benchmark::State &state)
{
    ForecastFixture fixture;
    const QByteArray answer = forecastOf(int(state.range(0)));
    fixture.service.ServeDocument(answer);
    const QString url = RequestUrl(ForecastSettings::Read(), ForecastEndpoint::Daily, QStringLiteral("Utrecht"));
    for (auto _ : state) {
        if (fetch(url) != answer.size())
            state.SkipWithError("libcurl did not fetch the answer");
    }
    state.counters["answer_bytes"] = double(answer.size());
}

// Every click with a new key, so that the program does not know it to be refused yet: the
// daily forecast answers 401, the 3-hour one forty steps, which are folded.
void BM_FreeKeyClick_Program(benchmark::State &state)
{
    ForecastFixture fixture;
    fixture.service.SetPlan(ForecastStandIn::Plan::Free);
    int clicks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString key = QStringLiteral("%1").arg(++clicks, 32, 16, QChar(u'0'));
        fixture.service.SetApiKey(key);
        fixture.WriteSettings(fixture.service.Host(), key);
        state.ResumeTiming();
        fixture.Ask(QStringLiteral("Utrecht"));
    }
    if (!fixture.boxes.boxes.isEmpty() || fixture.service.Requests().size() != 2 * clicks
        || fixture.forecast.lblwWindDay3->Caption().isEmpty())
        state.SkipWithError("the clicks did not fill the forecast window");
}

void BM_FreeKeyClick_CurlAlone(benchmark::State &state)
{
    ForecastFixture fixture;
    fixture.service.SetPlan(ForecastStandIn::Plan::Free);
    const ForecastSettings settings = ForecastSettings::Read();
    const QString daily = RequestUrl(settings, ForecastEndpoint::Daily, QStringLiteral("Utrecht"));
    const QString threeHour = RequestUrl(settings, ForecastEndpoint::ThreeHour, QStringLiteral("Utrecht"));
    for (auto _ : state) {
        if (fetch(daily) <= 0 || fetch(threeHour) < 10000)
            state.SkipWithError("libcurl did not fetch both answers");
    }
}

// (The keyless clicks ask for a place of which the stand-in knows one, as most are: the choice
// among several is a person's.)
void BM_KeylessClick_Program(benchmark::State &state)
{
    ForecastFixture fixture;
    fixture.UseOpenMeteo();
    for (auto _ : state)
        fixture.Ask(QStringLiteral("Breda"));
    if (!fixture.boxes.boxes.isEmpty() || fixture.forecast.lblwWindDay3->Caption() == QLatin1String("lblwWindDay3"))
        state.SkipWithError("the click did not fill the forecast window");
}

void BM_KeylessClick_CurlAlone(benchmark::State &state)
{
    ForecastFixture fixture;
    fixture.UseOpenMeteo();
    const ForecastSettings settings = ForecastSettings::Read();
    const QString search = RequestUrl(settings, ForecastEndpoint::PlaceSearch, QStringLiteral("Breda"));
    fixture.Ask(QStringLiteral("Breda"));
    const QString forecast = settings.OpenMeteoAddress + QString::fromLatin1(fixture.service.Requests().last().target);
    for (auto _ : state) {
        if (fetch(search) <= 0 || fetch(forecast) <= 0)
            state.SkipWithError("libcurl did not fetch both answers");
    }
}
// The largest peak of resident memory (VmHWM), in bytes, since the last ResetPeakMemory.
double peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024;
    }
    return 0;
}

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// An answer of Open-Meteo's daily forecast of `bytes` or a little more, of small values: what
// a broken or hostile service may send instead of its 1 KB.
QByteArray hugeOpenMeteoAnswer(qsizetype bytes)
{
    const qsizetype days = bytes / 30;
    QByteArray time, code, lowest, highest, wind;
    for (qsizetype i = 0; i < days; ++i) {
        const char *comma = i == 0 ? "" : ",";
        time += comma + QByteArrayLiteral("\"2026-12-15\"");
        code += comma + QByteArrayLiteral("3");
        lowest += comma + QByteArrayLiteral("1.5");
        highest += comma + QByteArrayLiteral("7.5");
        wind += comma + QByteArrayLiteral("4.25");
    }
    return "{\"daily\":{\"time\":[" + time + "],\"weather_code\":[" + code + "],\"temperature_2m_min\":[" + lowest
        + "],\"temperature_2m_max\":[" + highest + "],\"wind_speed_10m_max\":[" + wind + "]}}";
}

// A click without a key whose forecast answer is 3.9 MiB (below the 4 MiB that all answers
// once had as their limit; Open-Meteo's are now refused past 1 MiB): how long it takes, the
// longest time the windows go without running a timer (the stall), and how much the peak of
// resident memory grows.
void BM_HugeKeylessAnswerClick(benchmark::State &state)
{
    ForecastFixture fixture;
    fixture.UseOpenMeteo();
    const QByteArray answer = hugeOpenMeteoAnswer(qsizetype(3.9 * (1 << 20)));
    fixture.service.ServeDocument(answer);
    qint64 longestStall = 0;
    double peakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.boxes.boxes.clear();
        resetPeakMemory();
        const double before = peakMemory();
        QElapsedTimer since;
        since.start();
        qint64 lastTick = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, since.elapsed() - lastTick);
            lastTick = since.elapsed();
        });
        ticks.start();
        state.ResumeTiming();
        fixture.Ask(QStringLiteral("Breda"));
        state.PauseTiming();
        longestStall = std::max(longestStall, since.elapsed() - lastTick);
        peakGrowth = std::max(peakGrowth, peakMemory() - before);
        state.ResumeTiming();
    }
    state.counters["answer_bytes"] = double(answer.size());
    state.counters["stall_ms"] = double(longestStall);
    state.counters["peak_growth_MiB"] = peakGrowth / (1 << 20);
    state.SetLabel(fixture.boxes.texts().join(u'|').toStdString());
}

// Escape 150 ms into a click whose answer never comes: the time from the key press until the
// windows take input again (the click has ended and the program is no longer busy).
void BM_CancelToInput(benchmark::State &state)
{
    ForecastFixture fixture;
    fixture.service.SetBehaviour(ForecastStandIn::Behaviour::Slow);
    fixture.main.show();
    for (auto _ : state) {
        QElapsedTimer sinceEscape;
        QTimer::singleShot(150, [&] {
            sinceEscape.start();
            QTest::keyClick(fixture.main.edtwCity, Qt::Key_Escape);
        });
        fixture.Ask(QStringLiteral("Utrecht"));
        const qint64 nanoseconds = sinceEscape.nsecsElapsed();
        if (Busy::Active() || !sinceEscape.isValid())
            state.SkipWithError("the click did not end at Escape");
        state.SetIterationTime(double(nanoseconds) / 1e9);
    }
}
// What storing adds to a click: the forecast shown kept, in a store already full, and the
// places the field offers brought up to date; for a place stored before (0), and for a new
// place, for which the place stored longest ago makes room (1).
void BM_StoreForecast(benchmark::State &state)
{
    ForecastFixture fixture;
    const QByteArray shown = ShownDocument(readFile(testData(QStringLiteral("forecast_full.xml"))), {});
    for (int i = 0; i < ForecastStore::MaxPlaces; ++i)
        ForecastStore::Keep({QStringLiteral("Plaats %1").arg(i), QStringLiteral("auto"),
                             ForecastFixture::servedAt.addSecs(-i), shown});
    QStringList places = ForecastStore::Places();
    int i = 0;
    for (auto _ : state) {
        const QString place = QStringLiteral("Plaats %1").arg(i++ % (state.range(0) ? 40 : 20));
        ForecastStore::Keep({place, QStringLiteral("auto"), ForecastFixture::servedAt.addSecs(i), shown});
        places = ForecastStore::WithPlace(places, place);
        fixture.main.edtwCity->SetSuggestions(places);
    }
    if (ForecastStore::Places().size() != ForecastStore::MaxPlaces)
        state.SkipWithError("the store is not full");
}

// What storing adds to a click as a person makes them, a tenth of a second apart (the disk
// has written the store's file before the next click): the keyless click with its forecast
// stored (1), and with a store that cannot be written, which fails at once (0).
void BM_KeylessClickStored(benchmark::State &state)
{
    ForecastFixture fixture;
    fixture.UseOpenMeteo();
    if (state.range(0) == 0) {
        writeFile(ForecastStore::FolderName(), "not a folder");
        QLoggingCategory::setFilterRules(QStringLiteral("velmora2.store.warning=false"));
    }
    for (auto _ : state) {
        fixture.Ask(QStringLiteral("Breda"));
        state.PauseTiming();
        ForecastStore::Places(); // (the store's thread done)
        QThread::msleep(100);
        state.ResumeTiming();
    }
    QLoggingCategory::setFilterRules(QString());
    if (ForecastStore::Places().isEmpty() == (state.range(0) == 1))
        state.SkipWithError("the forecast was stored, or not, otherwise than asked");
}

// A click whose answer is the service's 500, with the place's forecast stored: the time from
// the last box closed to the stored forecast shown.
void BM_StoredForecastAfterLastBox(benchmark::State &state)
{
    ForecastFixture fixture;
    fixture.main.Clock = [] { return ForecastFixture::servedAt; };
    fixture.Ask(QStringLiteral("Utrecht"));
    fixture.service.SetBehaviour(ForecastStandIn::Behaviour::ServerError);
    QElapsedTimer sinceLastBox;
    const MessageBoxRecorder previous = SetMessageBoxRecorder([&](const MessageBoxContent &box) {
        if (box.icon == QMessageBox::Critical)
            sinceLastBox.start();
    });
    for (auto _ : state) {
        fixture.forecast.hide();
        sinceLastBox.invalidate();
        fixture.Ask(QStringLiteral("Utrecht"));
        const qint64 nanoseconds = sinceLastBox.nsecsElapsed();
        if (!sinceLastBox.isValid() || !fixture.forecast.isVisible() || !fixture.forecast.lblStored->isVisible())
            state.SkipWithError("the stored forecast was not shown after the boxes");
        state.SetIterationTime(double(nanoseconds) / 1e9);
    }
    SetMessageBoxRecorder(previous);
}
} // namespace

BENCHMARK(BM_Click_Program)->Arg(3)->Arg(16)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Click_CurlAlone)->Arg(3)->Arg(16)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FreeKeyClick_Program)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FreeKeyClick_CurlAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_KeylessClick_Program)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_KeylessClick_CurlAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_HugeKeylessAnswerClick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CancelToInput)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_StoreForecast)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_KeylessClickStored)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_StoredForecastAfterLastBox)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
