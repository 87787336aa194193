#include "open_meteo_standin.h"

#include "place_dice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {
OpenMeteoAnswer errorAnswer(int status, const QString &reason)
{
    const QJsonObject body {{QStringLiteral("error"), true}, {QStringLiteral("reason"), reason}};
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

OpenMeteoAnswer jsonAnswer(const QJsonObject &body)
{
    return {200, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

// A coordinate in the Netherlands and around, with five decimals as Open-Meteo gives them.
double coordinate(PlaceDice &dice, double from, int hundredths)
{
    return from + dice.roll(hundredths) / 100.0 + dice.roll(1000) / 100000.0;
}

// One decimal, or none now and then, as Open-Meteo's numbers come.
double rounded(PlaceDice &dice, double value)
{
    return dice.roll(4) == 0 ? std::round(value) : std::round(value * 10) / 10;
}
} // namespace

OpenMeteoAnswer OpenMeteoSearch(const QMap<QString, QString> &params)
{
    bool countOk = false;
    const int count = params.value(QStringLiteral("count"), QStringLiteral("10")).toInt(&countOk);
    if (!countOk || count < 1 || count > 100)
        return errorAnswer(400, QStringLiteral("Parameter count must be between 1 and 100."));
    const QString query = params.value(QStringLiteral("name"));
    const QString name = query.section(u',', 0, 0).trimmed();
    const QString country = query.section(u',', 1).trimmed().toUpper();
    const bool hasLetter = std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); });
    QJsonObject answer {{QStringLiteral("generationtime_ms"), 0.58}};
    if (name.size() < 2 || !hasLetter)
        return jsonAnswer(answer);

    PlaceDice dice(name.toLower() + u',' + country);
    const QJsonObject place {
        {QStringLiteral("id"), 2740000 + dice.roll(9999)},
        {QStringLiteral("name"), name.left(1).toUpper() + name.mid(1) + QStringLiteral(" (demo)")},
        {QStringLiteral("latitude"), coordinate(dice, 50.75, 280)},
        {QStringLiteral("longitude"), coordinate(dice, 3.36, 380)},
        {QStringLiteral("elevation"), double(dice.roll(40))},
        {QStringLiteral("feature_code"), QStringLiteral("PPL")},
        {QStringLiteral("country_code"), country.size() == 2 ? country : QStringLiteral("NL")},
        {QStringLiteral("timezone"), QStringLiteral("Europe/Amsterdam")},
    };
    answer.insert(QStringLiteral("results"), QJsonArray {place});
    return jsonAnswer(answer);
}

OpenMeteoAnswer OpenMeteoForecast(const QMap<QString, QString> &params, const QDateTime &now)
{
    bool latitudeOk = false;
    bool longitudeOk = false;
    bool daysOk = false;
    const double latitude = params.value(QStringLiteral("latitude")).toDouble(&latitudeOk);
    const double longitude = params.value(QStringLiteral("longitude")).toDouble(&longitudeOk);
    const int days = params.value(QStringLiteral("forecast_days"), QStringLiteral("7")).toInt(&daysOk);
    if (!latitudeOk || latitude < -90 || latitude > 90)
        return errorAnswer(400,
                           QStringLiteral("Latitude must be in range of -90 to 90°. Given: %1.")
                               .arg(params.value(QStringLiteral("latitude"))));
    if (!longitudeOk || longitude < -180 || longitude > 180)
        return errorAnswer(400,
                           QStringLiteral("Longitude must be in range of -180 to 180°. Given: %1.")
                               .arg(params.value(QStringLiteral("longitude"))));
    if (!daysOk || days < 0 || days > 16)
        return errorAnswer(400, QStringLiteral("Forecast days is invalid. Allowed range 0 to 16."));

    // Open-Meteo's codes, spread over the day's weather a Dutch winter may bring.
    static const int codes[]
        = {0, 1, 2, 3, 45, 48, 51, 53, 55, 56, 57, 61, 63, 65, 66, 67, 71, 73, 75, 77, 80, 81, 82, 85, 86, 95, 96, 99};
    // The place's own today: the stand-in's places are an hour ahead of UTC.
    const QDate today = now.toUTC().addSecs(3600).date();
    PlaceDice dice(params.value(QStringLiteral("latitude")) + u',' + params.value(QStringLiteral("longitude")) + u','
                   + today.toString(Qt::ISODate));
    QJsonArray time, code, highest, lowest, wind;
    for (int day = 0; day < days; ++day) {
        const double low = rounded(dice, -4 + dice.roll(120) / 10.0);
        time.append(today.addDays(day).toString(Qt::ISODate));
        code.append(codes[dice.roll(int(std::size(codes)))]);
        lowest.append(low);
        highest.append(rounded(dice, low + 1 + dice.roll(70) / 10.0));
        wind.append(rounded(dice, 1 + dice.roll(140) / 10.0));
    }
    // For one place in eight the model has run out: one of its values is null, every day.
    PlaceDice place(params.value(QStringLiteral("latitude")) + u',' + params.value(QStringLiteral("longitude")));
    if (days > 0 && place.roll(8) == 0) {
        QJsonArray *lists[] = {&code, &highest, &lowest, &wind};
        lists[place.roll(4)]->replace(place.roll(days), QJsonValue::Null);
    }
    const QJsonObject units {{QStringLiteral("time"), QStringLiteral("iso8601")},
                             {QStringLiteral("weather_code"), QStringLiteral("wmo code")},
                             {QStringLiteral("temperature_2m_max"), QStringLiteral("°C")},
                             {QStringLiteral("temperature_2m_min"), QStringLiteral("°C")},
                             {QStringLiteral("wind_speed_10m_max"), QStringLiteral("m/s")}};
    const QJsonObject daily {{QStringLiteral("time"), time},
                             {QStringLiteral("weather_code"), code},
                             {QStringLiteral("temperature_2m_max"), highest},
                             {QStringLiteral("temperature_2m_min"), lowest},
                             {QStringLiteral("wind_speed_10m_max"), wind}};
    return jsonAnswer({{QStringLiteral("latitude"), std::round(latitude * 100) / 100},
                       {QStringLiteral("longitude"), std::round(longitude * 100) / 100},
                       {QStringLiteral("generationtime_ms"), 0.21},
                       {QStringLiteral("utc_offset_seconds"), 3600},
                       {QStringLiteral("timezone"), QStringLiteral("Europe/Amsterdam")},
                       {QStringLiteral("timezone_abbreviation"), QStringLiteral("GMT+1")},
                       {QStringLiteral("elevation"), 5.0},
                       {QStringLiteral("daily_units"), units},
                       {QStringLiteral("daily"), daily}});
}

OpenMeteoAnswer OpenMeteoError(int status)
{
    switch (status) {
    case 429:
        return errorAnswer(429, QStringLiteral("Minutely API request limit exceeded. Please try again in one minute."));
    case 503:
        return errorAnswer(503, QStringLiteral("The service is overloaded"));
    default:
        return errorAnswer(400, QStringLiteral("Parameter count must be between 1 and 100."));
    }
}
