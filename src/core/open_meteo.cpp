// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/open_meteo.h"

#include "core/forecast_fold.h"
#include "core/platform/exception.h"

#include "daily_text.h"
#include "json_tree.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <optional>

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

// The condition of a weather code; nothing for a code that is not written as a whole number
// from 0 to 99 ("61"; "61.0" and "-1" are none), or has no condition (10 to 39 unlisted).
std::optional<Condition> conditionOf(const JsonTree::Value &code)
{
    const QByteArrayView text = code.text();
    if (code.kind() != JsonTree::Kind::Number || text.size() > 2
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int number = text.toInt();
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

// A coordinate as the place search wrote it ("52.09083", "-1"), or, written with an exponent,
// the shortest plain text of its value: a URL gets it without rounding and in plain notation.
// Nothing for a number too large for a double.
std::optional<QString> plainNumber(QByteArrayView text)
{
    if (!text.contains('e') && !text.contains('E'))
        return QString::fromLatin1(text);
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return std::nullopt;
    char plain[400];
    const auto written = std::to_chars(plain, plain + sizeof plain, value, std::chars_format::fixed);
    return QString::fromLatin1(plain, written.ptr - plain);
}

// A whole number of seconds as JSON writes it, small enough for any offset from UTC ("3600", "-18000").
bool isWholeSeconds(QByteArrayView text)
{
    const QByteArrayView digits = text.startsWith('-') ? text.sliced(1) : text;
    return !digits.empty() && digits.size() <= 5
        && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A text from the answer as XML character data: markup escaped, and the control characters
// that XML cannot hold dropped.
QByteArray xmlText(const QString &text)
{
    QString kept = text;
    kept.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; });
    return kept.toHtmlEscaped().toUtf8();
}

// A place's name without the qualifier in parentheses that tells it from others of its name
// ("Frankfurt (Oder)").
QString withoutQualifier(const QString &name)
{
    const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
    return open > 0 && name.trimmed().endsWith(u')') ? name.left(open) : name;
}

// The answer's top-level object; raises `failure` with why for anything else.
JsonTree::Value jsonObject(const JsonTree &tree, const QString &failure)
{
    if (!tree.Error().isEmpty())
        throw Exception(failure.arg(QStringLiteral("it is not JSON (%1)").arg(tree.Error())));
    if (tree.Root().kind() != JsonTree::Kind::Object)
        throw Exception(failure.arg(QStringLiteral("it is not a JSON object")));
    return tree.Root();
}
} // namespace

std::vector<FoundPlace> ReadPlaceSearch(const QByteArray &answer)
{
    using Kind = JsonTree::Kind;
    const QString failure = QStringLiteral("Open-Meteo's place search answer is not usable: %1");
    const JsonTree tree(answer);
    const JsonTree::Value results = jsonObject(tree, failure).member("results");
    if (results.kind() == Kind::Missing)
        return {};
    if (results.kind() != Kind::Array)
        throw Exception(failure.arg(QStringLiteral("its results are not a list")));
    const auto text = [](const JsonTree::Value &value) {
        return value.kind() == Kind::String ? QString::fromUtf8(value.text()) : QString();
    };
    std::vector<FoundPlace> places;
    for (JsonTree::Value result = results.first(); result.kind() != Kind::Missing; result.moveNext()) {
        const JsonTree::Value name = result.member("name");
        const JsonTree::Value latitude = result.member("latitude");
        const JsonTree::Value longitude = result.member("longitude");
        const std::optional<QString> latitudeText = plainNumber(latitude.text());
        const std::optional<QString> longitudeText = plainNumber(longitude.text());
        if (name.kind() != Kind::String || latitude.kind() != Kind::Number || longitude.kind() != Kind::Number
            || !latitudeText || !longitudeText) {
            if (places.empty())
                throw Exception(failure.arg(QStringLiteral("its first result has no name, latitude and longitude")));
            continue; // (a later one is left out)
        }
        places.push_back({text(name), text(result.member("country_code")), *latitudeText, *longitudeText,
                          text(result.member("admin1")), text(result.member("country")),
                          text(result.member("feature_code"))});
    }
    return places;
}

QString FoldedPlaceName(const QString &name)
{
    QString folded = name.normalized(QString::NormalizationForm_KD);
    folded.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return folded.toCaseFolded().trimmed();
}

std::vector<FoundPlace> PlacesNamed(const QString &typed, const std::vector<FoundPlace> &found)
{
    const QString wanted = FoldedPlaceName(typed);
    const auto carries = [&wanted](const FoundPlace &place) {
        // Towns (GeoNames' PPL…) and areas (ADM…, countries PCL…); a place without a code counts.
        const QString &code = place.featureCode;
        const bool meant = code.isEmpty()
            || std::ranges::any_of(std::initializer_list<const char *> {"PPL", "ADM", "PCL"},
                                   [&code](const char *kind) { return code.startsWith(QLatin1String(kind)); });
        return meant && FoldedPlaceName(withoutQualifier(place.name)) == wanted;
    };
    // (Two places that read alike cannot be told apart: the better stays.)
    std::vector<FoundPlace> named;
    for (const FoundPlace &place : found) {
        const auto alike = [&place](const FoundPlace &kept) { return PlaceRow(kept) == PlaceRow(place); };
        if (carries(place) && std::ranges::none_of(named, alike))
            named.push_back(place);
    }
    return named;
}

QString PlaceRow(const FoundPlace &place)
{
    QStringList parts {place.name};
    if (!place.admin1.isEmpty() && FoldedPlaceName(place.admin1) != FoldedPlaceName(withoutQualifier(place.name)))
        parts << place.admin1;
    if (!place.country.isEmpty())
        parts << place.country;
    return parts.join(QStringLiteral(", "));
}

QString NarrowedPlaceName(const FoundPlace &place)
{
    const QString name = withoutQualifier(place.name);
    if (!place.admin1.isEmpty() && FoldedPlaceName(place.admin1) != FoldedPlaceName(name))
        return name + QStringLiteral(", ") + place.admin1;
    return place.countryCode.isEmpty() ? name : name + QStringLiteral(", ") + place.countryCode;
}

QByteArray OpenMeteoToDaily(const QByteArray &answer, const FoundPlace &place)
{
    using Kind = JsonTree::Kind;
    const QString failure = QStringLiteral("Open-Meteo's answer is not a forecast: %1");
    const JsonTree tree(answer);
    const JsonTree::Value daily = jsonObject(tree, failure).member("daily");
    if (daily.kind() != Kind::Object)
        throw Exception(failure.arg(QStringLiteral("it has no daily forecast")));
    static const char *const names[]
        = {"time", "weather_code", "temperature_2m_min", "temperature_2m_max", "wind_speed_10m_max"};
    enum { Time, Code, Lowest, Highest, Wind };
    // Each list's value of the day at hand, all moved on together.
    JsonTree::Value at[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i) {
        const JsonTree::Value list = daily.member(names[i]);
        if (list.kind() != Kind::Array)
            throw Exception(failure.arg(QStringLiteral("its daily %1 is not a list").arg(QLatin1String(names[i]))));
        if (list.size() != daily.member(names[Time]).size())
            throw Exception(failure.arg(QStringLiteral("its daily lists are not all of one length")));
        at[i] = list.first();
    }

    // Written straight out: the place's texts escaped, every other value a checked date or a
    // number's text as the answer wrote it (JSON's number grammar leaves nothing to escape).
    QByteArray document;
    document.reserve(1024);
    const auto write = [&document](std::initializer_list<QByteArrayView> parts) {
        for (const QByteArrayView part : parts)
            document.append(part);
    };
    write({"<weatherdata><location><name>", xmlText(place.name), "</name>"});
    if (!place.countryCode.isEmpty())
        write({"<country>", xmlText(place.countryCode), "</country>"});
    // The offset of the place's days from UTC, in seconds, as the forecast service writes it.
    if (const JsonTree::Value offset = tree.Root().member("utc_offset_seconds");
        offset.kind() == Kind::Number && isWholeSeconds(offset.text()))
        write({"<timezone>", offset.text(), "</timezone>"});
    write({"<location latitude=\"", xmlText(place.latitude), "\" longitude=\"", xmlText(place.longitude),
           "\"/></location><credit>Weather data by Open-Meteo.com</credit><forecast>"});
    int kept = 0;
    const auto isNumber = [&at](int list) { return at[list].kind() == Kind::Number; };
    for (; at[Time].kind() != Kind::Missing && kept < 3; std::ranges::for_each(at, &JsonTree::Value::moveNext)) {
        const std::optional<Condition> condition = conditionOf(at[Code]);
        if (at[Time].kind() != Kind::String || !IsIsoDate(at[Time].text()) || !condition || !isNumber(Lowest)
            || !isNumber(Highest) || !isNumber(Wind))
            continue;
        write({"<time day=\"", at[Time].text(), "\"><symbol number=\"", QByteArray::number(condition->number),
               "\" name=\"", condition->text, "\" var=\"", condition->icon, "d\"/><windSpeed mps=\"", at[Wind].text(),
               "\"/><temperature min=\"", at[Lowest].text(), "\" max=\"", at[Highest].text(), "\"/></time>"});
        ++kept;
    }
    if (kept == 0)
        throw Exception(NoForecastDaysMessage());
    write({"</forecast></weatherdata>"});
    return document;
}
