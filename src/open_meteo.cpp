#include "open_meteo.h"

#include "forecast_fold.h"
#include "platform/exception.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamWriter>

#include <cmath>

namespace {
// The forecast service's condition for one of Open-Meteo's weather codes (WMO): its number,
// its picture code and its Dutch text.
struct Condition
{
    int number;
    const char *icon;
    const char *text;
};

struct ListedCode
{
    int code;
    Condition condition;
};

constexpr ListedCode listedCodes[] = {
    {0, {800, "01", "onbewolkt"}},         {1, {801, "02", "licht bewolkt"}},
    {2, {802, "03", "half bewolkt"}},      {3, {804, "04", "bewolkt"}},
    {45, {741, "50", "mist"}},             {48, {741, "50", "mist met rijp"}},
    {51, {300, "09", "lichte motregen"}},  {53, {301, "09", "motregen"}},
    {55, {302, "09", "zware motregen"}},   {56, {511, "13", "lichte ijzel"}},
    {57, {511, "13", "ijzel"}},            {61, {500, "10", "lichte regen"}},
    {63, {501, "10", "matige regen"}},     {65, {502, "10", "zware regen"}},
    {66, {511, "13", "lichte ijzel"}},     {67, {511, "13", "zware ijzel"}},
    {71, {600, "13", "lichte sneeuw"}},    {73, {601, "13", "sneeuw"}},
    {75, {602, "13", "zware sneeuw"}},     {77, {600, "13", "korrelsneeuw"}},
    {80, {520, "09", "lichte buien"}},     {81, {521, "09", "buien"}},
    {82, {522, "09", "zware buien"}},      {85, {620, "13", "lichte sneeuwbuien"}},
    {86, {622, "13", "zware sneeuwbuien"}}, {95, {211, "11", "onweer"}},
    {96, {212, "11", "onweer met hagel"}}, {99, {212, "11", "zwaar onweer met hagel"}},
};

// Codes from 40 to 99 that are not listed, by their tens; 4 to 9 count with the forties.
constexpr Condition byTens[] = {
    {741, "50", "mist"}, {301, "09", "motregen"}, {501, "10", "regen"},
    {601, "13", "sneeuw"}, {521, "09", "buien"}, {211, "11", "onweer"},
};

// The condition of a weather code; nothing for a code that is not a whole number from 0 to
// 99, or has no condition (10 to 39 unlisted).
std::optional<Condition> conditionOf(const QJsonValue &code)
{
    if (!code.isDouble())
        return std::nullopt;
    const double value = code.toDouble();
    if (value != std::floor(value) || value < 0 || value > 99)
        return std::nullopt;
    const int number = int(value);
    for (const ListedCode &listed : listedCodes) {
        if (listed.code == number)
            return listed.condition;
    }
    if (number >= 4 && number <= 9)
        return byTens[0];
    if (number >= 40)
        return byTens[number / 10 - 4];
    return std::nullopt;
}

// A JSON number as the shortest C-locale text that reads back as the same number.
QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool isDate(const QJsonValue &value)
{
    const QString text = value.toString();
    return value.isString() && text.size() == 10 && QDate::fromString(text, Qt::ISODate).isValid();
}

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

std::optional<FoundPlace> ReadPlaceSearch(const QByteArray &answer)
{
    const QString failure = QStringLiteral("Open-Meteo's place search answer is not usable: %1");
    const QJsonValue results = jsonObject(answer, failure).value(QLatin1String("results"));
    if (results.isUndefined())
        return std::nullopt;
    if (!results.isArray())
        throw Exception(failure.arg(QStringLiteral("its results are not a list")));
    if (results.toArray().isEmpty())
        return std::nullopt;
    const QJsonObject first = results.toArray().first().toObject();
    const QJsonValue name = first.value(QLatin1String("name"));
    const QJsonValue latitude = first.value(QLatin1String("latitude"));
    const QJsonValue longitude = first.value(QLatin1String("longitude"));
    if (!name.isString() || !latitude.isDouble() || !longitude.isDouble())
        throw Exception(failure.arg(QStringLiteral("its first result has no name, latitude and longitude")));
    return FoundPlace {name.toString(), first.value(QLatin1String("country_code")).toString(),
                       numberText(latitude.toDouble()), numberText(longitude.toDouble())};
}

QByteArray OpenMeteoToDaily(const QByteArray &answer, const FoundPlace &place)
{
    const QString failure = QStringLiteral("Open-Meteo's answer is not a forecast: %1");
    const QJsonValue daily = jsonObject(answer, failure).value(QLatin1String("daily"));
    if (!daily.isObject())
        throw Exception(failure.arg(QStringLiteral("it has no daily forecast")));
    static const QLatin1String names[]
        = {QLatin1String("time"), QLatin1String("weather_code"), QLatin1String("temperature_2m_min"),
           QLatin1String("temperature_2m_max"), QLatin1String("wind_speed_10m_max")};
    enum { Time, Code, Lowest, Highest, Wind };
    QJsonArray lists[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i) {
        const QJsonValue list = daily.toObject().value(names[i]);
        if (!list.isArray())
            throw Exception(failure.arg(QStringLiteral("its daily %1 is not a list").arg(names[i])));
        lists[i] = list.toArray();
        if (lists[i].size() != lists[Time].size())
            throw Exception(failure.arg(QStringLiteral("its daily lists are not all of one length")));
    }

    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.writeStartElement(QStringLiteral("weatherdata"));
    xml.writeStartElement(QStringLiteral("location"));
    xml.writeTextElement(QStringLiteral("name"), place.name);
    if (!place.countryCode.isEmpty())
        xml.writeTextElement(QStringLiteral("country"), place.countryCode);
    xml.writeEmptyElement(QStringLiteral("location"));
    xml.writeAttribute(QStringLiteral("latitude"), place.latitude);
    xml.writeAttribute(QStringLiteral("longitude"), place.longitude);
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("credit"), QStringLiteral("Weather data by Open-Meteo.com"));
    xml.writeStartElement(QStringLiteral("forecast"));
    int kept = 0;
    for (qsizetype day = 0; day < lists[Time].size() && kept < 3; ++day) {
        const std::optional<Condition> condition = conditionOf(lists[Code][day]);
        if (!isDate(lists[Time][day]) || !condition || !lists[Lowest][day].isDouble()
            || !lists[Highest][day].isDouble() || !lists[Wind][day].isDouble())
            continue;
        xml.writeStartElement(QStringLiteral("time"));
        xml.writeAttribute(QStringLiteral("day"), lists[Time][day].toString());
        xml.writeEmptyElement(QStringLiteral("symbol"));
        xml.writeAttribute(QStringLiteral("number"), QString::number(condition->number));
        xml.writeAttribute(QStringLiteral("name"), QString::fromUtf8(condition->text));
        xml.writeAttribute(QStringLiteral("var"), QString::fromLatin1(condition->icon) + u'd');
        xml.writeEmptyElement(QStringLiteral("windSpeed"));
        xml.writeAttribute(QStringLiteral("mps"), numberText(lists[Wind][day].toDouble()));
        xml.writeEmptyElement(QStringLiteral("temperature"));
        xml.writeAttribute(QStringLiteral("min"), numberText(lists[Lowest][day].toDouble()));
        xml.writeAttribute(QStringLiteral("max"), numberText(lists[Highest][day].toDouble()));
        xml.writeEndElement();
        ++kept;
    }
    if (kept == 0)
        throw Exception(NoForecastDaysMessage());
    xml.writeEndDocument();
    return document;
}
