// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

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

// A JSON object written member by member, in the order the real service writes them, each
// number as the text given (the service writes a fixed count of decimals per unit).
class JsonWriter
{
public:
    JsonWriter &text(const char *name, const QString &value)
    {
        return raw(name, QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
    }
    JsonWriter &raw(const char *name, const QByteArray &json)
    {
        json_ += (json_.size() > 1 ? "," : "") + QByteArray("\"") + name + "\":" + json;
        return *this;
    }
    QByteArray done() { return json_ + '}'; }

private:
    QByteArray json_ = "{";
};

// A number with `decimals` decimals, as the real service writes each unit's ("-0.0", "4.80").
QByteArray fixed(double value, int decimals)
{
    return QByteArray::number(value, 'f', decimals);
}

// Up to five decimals, as the place search writes coordinates ("52.09083", "4.7").
QByteArray coordinate(double value)
{
    QByteArray text = fixed(value, 5);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

QByteArray list(const QList<QByteArray> &values)
{
    return '[' + values.join(',') + ']';
}

// A place the stand-in's search knows: a few names that stand for several places, as real
// names do, each in its areas (province, country in Dutch and English).
struct Place
{
    QString name;
    const char *countryCode, *country, *countryInEnglish, *admin1;
    int population;
    double latitude, longitude;
    const char *timezone;
};

const Place knownPlaces[] = {
    {QStringLiteral("Bergen"), "NO", "Noorwegen", "Norway", "Vestland", 285911, 60.39299, 5.32415, "Europe/Oslo"},
    {QStringLiteral("Bergen"), "NL", "Nederland", "Netherlands", "Noord-Holland", 13130, 52.66917, 4.70417,
     "Europe/Amsterdam"},
    {QStringLiteral("Bergen"), "DE", "Duitsland", "Germany", "Niedersachsen", 12903, 52.80837, 9.96374,
     "Europe/Berlin"},
    {QStringLiteral("Utrecht"), "NL", "Nederland", "Netherlands", "Utrecht", 290529, 52.09083, 5.12222,
     "Europe/Amsterdam"},
    {QStringLiteral("Utrecht"), "ZA", "Zuid-Afrika", "South Africa", "KwaZulu-Natal", 6210, -27.65854, 30.32075,
     "Africa/Johannesburg"},
    {QStringLiteral("Paris"), "FR", "Frankrijk", "France", "Île-de-France", 2138551, 48.85341, 2.3488, "Europe/Paris"},
    {QStringLiteral("Paris"), "US", "Verenigde Staten", "United States", "Texas", 24171, 33.66094, -95.55551,
     "America/Chicago"},
    {QStringLiteral("Paris"), "US", "Verenigde Staten", "United States", "Tennessee", 10156, 36.30202, -88.32671,
     "America/Chicago"},
    // (another name that the search finds by its start, among the places of the name typed)
    {QStringLiteral("Parish"), "US", "Verenigde Staten", "United States", "New York", 2000, 43.40535, -76.12937,
     "America/New_York"},
};

// Whether `typed` finds `name` as the real search matches: case ignored, two characters the
// whole name, three or more its start.
bool matches(const QString &typed, const QString &name)
{
    if (typed.size() < 2)
        return false;
    return typed.size() == 2 ? typed.compare(name, Qt::CaseInsensitive) == 0
                             : name.startsWith(typed, Qt::CaseInsensitive);
}

// The places `name` finds, best first: the known ones by population, else (a name with a
// letter) one made up for it in the Netherlands, the same for the same name.
QList<Place> placesNamed(const QString &name)
{
    QList<Place> found;
    for (const Place &place : knownPlaces) {
        if (matches(name, place.name))
            found << place;
    }
    std::ranges::sort(found, std::ranges::greater(), &Place::population);
    const bool hasLetter = std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); });
    if (found.isEmpty() && name.size() >= 2 && hasLetter) {
        static const char *const provinces[]
            = {"Noord-Holland", "Zuid-Holland", "Utrecht", "Gelderland", "Noord-Brabant"};
        PlaceDice dice(name.toLower() + u',');
        found << Place {name.left(1).toUpper() + name.mid(1),
                        "NL",
                        "Nederland",
                        "Netherlands",
                        provinces[dice.roll(int(std::size(provinces)))],
                        1000 + dice.roll(200) * 100,
                        50.75 + dice.roll(280) / 100.0 + dice.roll(1000) / 100000.0,
                        3.36 + dice.roll(380) / 100.0 + dice.roll(1000) / 100000.0,
                        "Europe/Amsterdam"};
    }
    return found;
}

// Whether `place` lies in an area named `area` (a province or a country, as the search's
// area index names them).
bool liesIn(const Place &place, const QString &area)
{
    return std::ranges::any_of(
        std::initializer_list<const char *> {place.admin1, place.country, place.countryInEnglish},
        [&area](const char *name) { return matches(area, QString::fromUtf8(name)); });
}

QByteArray placeJson(const Place &place, PlaceDice &dice)
{
    return JsonWriter()
        .raw("id", QByteArray::number(2740000 + dice.roll(9999)))
        .text("name", place.name + QStringLiteral(" (demo)"))
        .raw("latitude", coordinate(place.latitude))
        .raw("longitude", coordinate(place.longitude))
        .raw("elevation", fixed(dice.roll(40), 1))
        .text("feature_code", QStringLiteral("PPL"))
        .text("country_code", QString::fromLatin1(place.countryCode))
        .text("timezone", QString::fromLatin1(place.timezone))
        .raw("population", QByteArray::number(place.population))
        .text("country", QString::fromUtf8(place.country))
        .text("admin1", QString::fromUtf8(place.admin1))
        .done();
}
} // namespace

QDate PlaceToday(const QDateTime &now)
{
    return now.toUTC().addSecs(3600).date();
}

OpenMeteoAnswer OpenMeteoSearch(const QMap<QString, QString> &params)
{
    bool countOk = false;
    const int count = params.value(QStringLiteral("count"), QStringLiteral("10")).toInt(&countOk);
    if (!countOk || count < 1 || count > 100)
        return errorAnswer(400, QStringLiteral("Parameter count must be between 1 and 100."));
    // As the real search does: the part before the first comma finds the places and `count`
    // keeps the best; only then the part after it, and the country code, narrow what is left.
    const QString query = params.value(QStringLiteral("name"));
    const qsizetype comma = query.indexOf(u',');
    QList<Place> found = placesNamed(query.left(comma).trimmed()).mid(0, count);
    if (comma >= 0) {
        const QString area = query.mid(comma + 1).trimmed();
        found.removeIf([&area](const Place &place) { return !liesIn(place, area); });
    }
    if (params.contains(QStringLiteral("countryCode"))) {
        const QString country = params.value(QStringLiteral("countryCode"));
        found.removeIf([&country](const Place &place) { return country != QLatin1String(place.countryCode); });
    }
    JsonWriter answer;
    if (!found.isEmpty()) {
        QList<QByteArray> results;
        PlaceDice dice(query.toLower());
        for (const Place &place : found)
            results << placeJson(place, dice);
        answer.raw("results", list(results));
    }
    return {200, answer.raw("generationtime_ms", "0.58").done()};
}

OpenMeteoAnswer OpenMeteoForecast(const QMap<QString, QString> &params, const QDateTime &now)
{
    bool latitudeOk = false;
    bool longitudeOk = false;
    bool daysOk = false;
    const double latitude = params.value(QStringLiteral("latitude")).toDouble(&latitudeOk);
    const double longitude = params.value(QStringLiteral("longitude")).toDouble(&longitudeOk);
    const QString daysText = params.value(QStringLiteral("forecast_days"), QStringLiteral("7"));
    const int days = daysText.toInt(&daysOk);
    if (!latitudeOk || latitude < -90 || latitude > 90)
        return errorAnswer(400,
                           QStringLiteral("Latitude must be in range of -90 to 90°. Given: %1.")
                               .arg(params.value(QStringLiteral("latitude"))));
    if (!longitudeOk || longitude < -180 || longitude > 180)
        return errorAnswer(400,
                           QStringLiteral("Longitude must be in range of -180 to 180°. Given: %1.")
                               .arg(params.value(QStringLiteral("longitude"))));
    if (!daysOk || days < 0 || days > 16)
        return errorAnswer(400,
                           QStringLiteral("Forecast days is invalid. Allowed range 0 to 16. Given %1.").arg(daysText));

    // Open-Meteo's codes, spread over the day's weather a Dutch winter may bring.
    static const int codes[]
        = {0, 1, 2, 3, 45, 48, 51, 53, 55, 56, 57, 61, 63, 65, 66, 67, 71, 73, 75, 77, 80, 81, 82, 85, 86, 95, 96, 99};
    const QDate today = PlaceToday(now);
    PlaceDice dice(params.value(QStringLiteral("latitude")) + u',' + params.value(QStringLiteral("longitude")) + u','
                   + today.toString(Qt::ISODate));
    QList<QByteArray> time, code, highest, lowest, wind;
    for (int day = 0; day < days; ++day) {
        const double low = -4 + dice.roll(120) / 10.0 + dice.roll(10) / 100.0;
        time << '"' + today.addDays(day).toString(Qt::ISODate).toLatin1() + '"';
        code << QByteArray::number(codes[dice.roll(int(std::size(codes)))]);
        lowest << fixed(low, 1);
        highest << fixed(low + 1 + dice.roll(70) / 10.0, 1);
        wind << fixed(1 + dice.roll(140) / 10.0 + dice.roll(10) / 100.0, 2);
    }
    // For one place in eight the model has no value for one day: null.
    PlaceDice place(params.value(QStringLiteral("latitude")) + u',' + params.value(QStringLiteral("longitude")));
    if (days > 0 && place.roll(8) == 0) {
        QList<QByteArray> *lists[] = {&code, &highest, &lowest, &wind};
        (*lists[place.roll(4)])[place.roll(days)] = "null";
    }
    const QByteArray units = JsonWriter()
                                 .text("time", QStringLiteral("iso8601"))
                                 .text("weather_code", QStringLiteral("wmo code"))
                                 .text("temperature_2m_max", QStringLiteral("°C"))
                                 .text("temperature_2m_min", QStringLiteral("°C"))
                                 .text("wind_speed_10m_max", QStringLiteral("m/s"))
                                 .done();
    const QByteArray daily = JsonWriter()
                                 .raw("time", list(time))
                                 .raw("weather_code", list(code))
                                 .raw("temperature_2m_max", list(highest))
                                 .raw("temperature_2m_min", list(lowest))
                                 .raw("wind_speed_10m_max", list(wind))
                                 .done();
    return {200,
            JsonWriter()
                .raw("latitude", coordinate(std::round(latitude * 100) / 100))
                .raw("longitude", coordinate(std::round(longitude * 100) / 100))
                .raw("generationtime_ms", "0.21")
                .raw("utc_offset_seconds", "3600")
                .text("timezone", QStringLiteral("Europe/Amsterdam"))
                .text("timezone_abbreviation", QStringLiteral("GMT+1"))
                .raw("elevation", "5.0")
                .raw("daily_units", units)
                .raw("daily", daily)
                .done()};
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
