/*
 * Turns Open-Meteo's JSON answers into what the rest of the program reads: a place search into its
 * first match, and a forecast into an XML document of at most three days. Both readers parse
 * through jsonObject and raise an Exception when the answer has the wrong shape. The place from
 * the search goes into the forecast document's heading. Weather codes pass through conditionOf,
 * and a day with an unusable value is left out rather than failing the whole answer.
 */
#include "open_meteo.h"

#include "forecast_fold.h"
#include "platform/exception.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <cmath>

namespace {
// The forecast service's condition for one of Open-Meteo's weather codes (WMO): its number,
// its picture code and its Dutch text.
struct Condition
{
    int number;
    // Two digits without the day suffix: OpenMeteoToDaily appends "d", so "10" is written as
    // "10d".
    const char *icon;
    // Goes into an XML attribute unescaped, so an entry must hold no quote, ampersand or angle
    // bracket.
    const char *text;
};

struct ListedCode
{
    int code;
    Condition condition;
};

// Looked up before byTens, so an entry here overrides its group. Codes 0 to 3 have to be listed,
// because no group covers them.
constexpr ListedCode listedCodes[] = {
    {0, {800, "01", "onbewolkt"}},
    {1, {801, "02", "licht bewolkt"}},
    {2, {802, "03", "half bewolkt"}},
    {3, {804, "04", "bewolkt"}},
    {45, {741, "50", "mist"}},
    {48, {741, "50", "mist met rijp"}},
    {51, {300, "09", "lichte motregen"}},
    {53, {301, "09", "motregen"}},
    {55, {302, "09", "zware motregen"}},
    {56, {511, "13", "lichte ijzel"}},
    {57, {511, "13", "ijzel"}},
    {61, {500, "10", "lichte regen"}},
    {63, {501, "10", "matige regen"}},
    {65, {502, "10", "zware regen"}},
    {66, {511, "13", "lichte ijzel"}},
    {67, {511, "13", "zware ijzel"}},
    {71, {600, "13", "lichte sneeuw"}},
    {73, {601, "13", "sneeuw"}},
    {75, {602, "13", "zware sneeuw"}},
    {77, {600, "13", "korrelsneeuw"}},
    {80, {520, "09", "lichte buien"}},
    {81, {521, "09", "buien"}},
    {82, {522, "09", "zware buien"}},
    {85, {620, "13", "lichte sneeuwbuien"}},
    {86, {622, "13", "zware sneeuwbuien"}},
    {95, {211, "11", "onweer"}},
    {96, {212, "11", "onweer met hagel"}},
    {99, {212, "11", "zwaar onweer met hagel"}},
};

// Codes from 40 to 99 that are not listed, by their tens; 4 to 9 count with the forties.
constexpr Condition byTens[] = {
    {741, "50", "mist"},   {301, "09", "motregen"}, {501, "10", "regen"},
    {601, "13", "sneeuw"}, {521, "09", "buien"},    {211, "11", "onweer"},
};

// The condition of a weather code; nothing for a code that is not a whole number from 0 to
// 99, or has no condition (10 to 39 unlisted).
std::optional<Condition> conditionOf(const QJsonValue &code)
{
    if (!code.isDouble())
        return std::nullopt;
    const double value = code.toDouble();
    // The range is checked before the conversion to int, which is undefined for a double that does
    // not fit. 61.5 is refused, not rounded.
    if (value != std::floor(value) || value < 0 || value > 99)
        return std::nullopt;
    const int number = int(value);
    for (const ListedCode &listed : listedCodes) {
        if (listed.code == number)
            return listed.condition;
    }
    if (number >= 4 && number <= 9)
        return byTens[0];
    // 40 to 99 give the indexes 0 to 5, exactly the entries of byTens: an unlisted 87 gives 8 - 4
    // = 4, "buien".
    if (number >= 40)
        return byTens[number / 10 - 4];
    return std::nullopt;
}

// A JSON number as the shortest text that reads back as the same number ("19.4", "11",
// "-0.5"), whatever the locale.
QByteArray numberText(double value)
{
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room. It writes no terminating zero, hence the length taken from the end pointer below.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return QByteArray(text, written.ptr - text);
}

// "YYYY-MM-DD" naming a date of the Gregorian calendar.
bool isDate(const QString &text)
{
    const auto digits = [&text](qsizetype from, qsizetype count) {
        int number = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (!text[i].isDigit())
                return -1;
            number = number * 10 + text[i].digitValue();
        }
        return number;
    };
    // The length is tested first, which keeps the indexing here and in digits inside the text.
    // QDate then refuses days the calendar lacks, such as 30 February.
    return text.size() == 10 && text[4] == u'-' && text[7] == u'-'
        && QDate(digits(0, 4), digits(5, 2), digits(8, 2)).isValid();
}

// A text from the answer as XML character data: markup escaped, and the control characters
// that XML cannot hold dropped.
QByteArray xmlText(const QString &text)
{
    QString kept = text;
    kept.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; });
    // Escapes the double quote as well as the markup characters, so the result also fits inside a
    // quoted attribute, as the coordinates need.
    return kept.toHtmlEscaped().toUtf8();
}

// Parses an answer whose top level must be an object. `failure` is the caller's message with a %1,
// which the reason replaces, so each error names the answer it concerns.
QJsonObject jsonObject(const QByteArray &answer, const QString &failure)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError)
        throw Exception(failure.arg(QStringLiteral("it is not JSON (%1)").arg(error.errorString())));
    if (!json.isObject())
        throw Exception(failure.arg(QStringLiteral("it is not a JSON object")));
    return json.object();
}
} // namespace

// An empty result means that the search worked but found no place; an answer of the wrong shape
// raises instead.
std::optional<FoundPlace> ReadPlaceSearch(const QByteArray &answer)
{
    const QString failure = QStringLiteral("Open-Meteo's place search answer is not usable: %1");
    const QJsonValue results = jsonObject(answer, failure).value(QLatin1String("results"));
    // Only an absent key counts as nothing found; a null is a value, so it fails the list check
    // below.
    if (results.isUndefined())
        return std::nullopt;
    if (!results.isArray())
        throw Exception(failure.arg(QStringLiteral("its results are not a list")));
    if (results.toArray().isEmpty())
        return std::nullopt;
    // An entry that is not an object becomes an empty one here, and so fails the check of its
    // three values below.
    const QJsonObject first = results.toArray().first().toObject();
    const QJsonValue name = first.value(QLatin1String("name"));
    const QJsonValue latitude = first.value(QLatin1String("latitude"));
    const QJsonValue longitude = first.value(QLatin1String("longitude"));
    if (!name.isString() || !latitude.isDouble() || !longitude.isDouble())
        throw Exception(failure.arg(QStringLiteral("its first result has no name, latitude and longitude")));
    // The country code is optional: when it is missing or not a text it becomes empty, and
    // OpenMeteoToDaily then writes no country.
    return FoundPlace {name.toString(), first.value(QLatin1String("country_code")).toString(),
                       QString::fromLatin1(numberText(latitude.toDouble())),
                       QString::fromLatin1(numberText(longitude.toDouble()))};
}

QByteArray OpenMeteoToDaily(const QByteArray &answer, const FoundPlace &place)
{
    const QString failure = QStringLiteral("Open-Meteo's answer is not a forecast: %1");
    const QJsonValue dailyValue = jsonObject(answer, failure).value(QLatin1String("daily"));
    if (!dailyValue.isObject())
        throw Exception(failure.arg(QStringLiteral("it has no daily forecast")));
    const QJsonObject daily = dailyValue.toObject();
    static const QLatin1String names[]
        = {QLatin1String("time"), QLatin1String("weather_code"), QLatin1String("temperature_2m_min"),
           QLatin1String("temperature_2m_max"), QLatin1String("wind_speed_10m_max")};
    // Indexes into names and lists, so the order must match that of names. Time must stay first:
    // its list is the one the others are measured against, and has to be filled before them.
    enum { Time, Code, Lowest, Highest, Wind };
    QJsonArray lists[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i) {
        const QJsonValue list = daily.value(names[i]);
        if (!list.isArray())
            throw Exception(failure.arg(QStringLiteral("its daily %1 is not a list").arg(names[i])));
        lists[i] = list.toArray();
        // Equal lengths let the loop below use one day index for all five lists; seven dates with
        // six wind speeds raise here.
        if (lists[i].size() != lists[Time].size())
            throw Exception(failure.arg(QStringLiteral("its daily lists are not all of one length")));
    }

    // Written straight out: the place's texts escaped, every other value a checked date or a
    // number written here.
    QByteArray document;
    document.reserve(1024);
    // The parts are views, not copies. The temporary byte arrays in the calls below live until the
    // call's full expression ends, by which time their bytes are appended.
    const auto write = [&document](std::initializer_list<QByteArrayView> parts) {
        for (const QByteArrayView part : parts)
            document.append(part);
    };
    write({"<weatherdata><location><name>", xmlText(place.name), "</name>"});
    if (!place.countryCode.isEmpty())
        write({"<country>", xmlText(place.countryCode), "</country>"});
    write({"<location latitude=\"", xmlText(place.latitude), "\" longitude=\"", xmlText(place.longitude),
           "\"/></location><credit>Weather data by Open-Meteo.com</credit><forecast>"});
    // Counts the days written, not those read: if the first of four days is unusable, the other
    // three are still used.
    int kept = 0;
    for (qsizetype day = 0; day < lists[Time].size() && kept < 3; ++day) {
        const std::optional<Condition> condition = conditionOf(lists[Code][day]);
        const QString date = lists[Time][day].toString(); // empty for anything but a text
        const QJsonValue lowest = lists[Lowest][day], highest = lists[Highest][day], wind = lists[Wind][day];
        // One missing value drops the whole day, so each day element written carries its symbol,
        // wind and both temperatures.
        if (!isDate(date) || !condition || !lowest.isDouble() || !highest.isDouble() || !wind.isDouble())
            continue;
        // Code 61 with wind 5.5 gives symbol number 500, name "lichte regen", var "10d" and mps
        // "5.5".
        write({"<time day=\"", date.toLatin1(), "\"><symbol number=\"", QByteArray::number(condition->number),
               "\" name=\"", condition->text, "\" var=\"", condition->icon, "d\"/><windSpeed mps=\"",
               numberText(wind.toDouble()), "\"/><temperature min=\"", numberText(lowest.toDouble()), "\" max=\"",
               numberText(highest.toDouble()), "\"/></time>"});
        ++kept;
    }
    // Reached with empty lists as well as when each day was skipped, so a returned document holds
    // at least one day.
    if (kept == 0)
        throw Exception(NoForecastDaysMessage());
    write({"</forecast></weatherdata>"});
    return document;
}
