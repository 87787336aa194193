// One click, from the button to the forecast window filled, against fetching the same answer
// from the same stand-in service with libcurl alone; and the click's cost as the answer grows.

#include "forecast_fixture.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

namespace {
size_t keep(char *data, size_t size, size_t count, void *body)
{
    static_cast<std::string *>(body)->append(data, size * count);
    return size * count;
}

QString requestUrl(const ForecastFixture &fixture)
{
    return QStringLiteral("http://") + fixture.service.Host()
        + QStringLiteral("/data/2.5/forecast/daily?q=Utrecht&mode=xml&units=metric&cnt=3&lang=nl&APPID=")
        + ForecastFixture::apiKey;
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
    const QByteArray url = requestUrl(fixture).toUtf8();
    for (auto _ : state) {
        CURL *curl = curl_easy_init();
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(curl) != CURLE_OK || body.size() != size_t(answer.size()))
            state.SkipWithError("libcurl did not fetch the answer");
        curl_easy_cleanup(curl);
    }
    state.counters["answer_bytes"] = double(answer.size());
}
} // namespace

BENCHMARK(BM_Click_Program)->Arg(3)->Arg(16)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Click_CurlAlone)->Arg(3)->Arg(16)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
