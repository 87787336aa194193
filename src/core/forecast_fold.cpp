// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/forecast_fold.h"

#include "core/platform/exception.h"
#include "daily_text.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {
using std::chrono::days;
using std::chrono::seconds;
using std::chrono::sys_days;
using std::chrono::sys_seconds;

// Local hours that bound daylight as a half-open range: a midpoint at exactly 06:00 counts, one at
// exactly 21:00 does not.
constexpr seconds morning {6 * 3600};
constexpr seconds evening {21 * 3600};
constexpr seconds noon {12 * 3600};

// A whole string as a finite number, as the C locale writes it; nothing for anything else.
template<typename Number>
std::optional<Number> parseNumber(std::string_view text)
{
    Number value {};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, so "12x" gives nothing instead of 12. A number
    // out of range for the type is refused through the error code.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    // from_chars also accepts "inf" and "nan" for floating-point types. A NaN compares false with
    // everything and would make the result of pick depend on the order of the steps.
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value))
            return std::nullopt;
    }
    return value;
}

// "YYYY-MM-DDTHH:MM:SS" in UTC, checked field by field.
std::optional<sys_seconds> parseMoment(std::string_view text)
{
    // Exactly 19 characters are required, so a trailing "Z" or a fraction of a second makes the
    // moment unreadable.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto field = [&](size_t at, size_t length) { return parseNumber<int>(text.substr(at, length)); };
    const auto year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const auto hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    const std::chrono::year_month_day date {std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                                            std::chrono::day(unsigned(*day))};
    // Refuses dates that do not exist, such as February 30, which the checks on the time fields
    // cannot notice.
    if (!date.ok())
        return std::nullopt;
    return sys_days(date) + seconds(*hour * 3600 + *minute * 60 + *second);
}

// How severe a condition is, from its number: clear, clouds, haze and fog, drizzle, rain,
// snow, thunderstorm, squalls and tornado; anything else ranks below clear.
int severityOf(const pugi::xml_node step)
{
    // A missing symbol or number yields an empty string in pugixml, which parseNumber refuses, so
    // such a step ranks -1.
    const auto number = parseNumber<int>(step.child("symbol").attribute("number").value());
    if (!number)
        return -1;
    const int n = *number;
    if (n == 800)
        return 0;
    if (n >= 801 && n <= 804)
        return 1;
    // Must come before the switch, where 771 and 781 would fall into group 7 and rank only 2.
    if (n == 771 || n == 781)
        return 7;
    // Integer division picks the group: 502 / 100 is 5, which ranks 4.
    switch (n / 100) {
    case 7:
        return 2;
    case 3:
        return 3;
    case 5:
        return 4;
    case 6:
        return 5;
    case 2:
        return 6;
    default:
        return -1;
    }
}

// A step with what the fold compares of it, read once.
struct Step
{
    // A light handle into the source document, which must outlive the Step.
    pugi::xml_node node;
    seconds timeOfDay; ///< the local time of the step's midpoint
    std::optional<double> temperature;
    int severity;
    std::optional<double> windSpeed;

    Step(pugi::xml_node step, seconds time)
        : node(step), timeOfDay(time),
          temperature(parseNumber<double>(step.child("temperature").attribute("value").value())),
          severity(severityOf(step)), windSpeed(parseNumber<double>(step.child("windSpeed").attribute("mps").value()))
    {}
    bool daylight() const { return timeOfDay >= morning && timeOfDay < evening; }
    // Symmetric around noon: 10:30 and 13:30 are both 90 minutes away, and pick then keeps the
    // earlier.
    seconds fromNoon() const { return std::chrono::abs(timeOfDay - noon); }
};

// Among the steps that are `eligible`, the one that wins by `better`, the earliest of equals
// (steps are in time order); null when none is eligible.
template<typename Eligible, typename Better>
const Step *pick(const std::vector<Step> &steps, Eligible eligible, Better better)
{
    const Step *best = nullptr;
    for (const Step &step : steps) {
        // The comparison runs only on steps that passed `eligible`, which lets callers dereference
        // optional values in it. It must be strict, or a later equal step would replace the
        // earlier one.
        if (eligible(step) && (!best || better(step, *best)))
            best = &step;
    }
    return best;
}

// Appends the daily element for one day; false, appending nothing, when no step of the day has
// a temperature.
bool appendDay(pugi::xml_node forecast, sys_days date, const std::vector<Step> &steps)
{
    const auto measured = [](const Step &step) { return step.temperature.has_value(); };
    const Step *lowest
        = pick(steps, measured, [](const Step &a, const Step &b) { return *a.temperature < *b.temperature; });
    const Step *highest
        = pick(steps, measured, [](const Step &a, const Step &b) { return *a.temperature > *b.temperature; });
    // Both searches use the same filter, so lowest and highest are null together and one check is
    // enough. Past this point the day has at least one step, so condition cannot be null either.
    if (!lowest)
        return false;
    // The day's condition is that of its daylight hours, unless the day has none.
    const bool daylight = std::any_of(steps.begin(), steps.end(), [](const Step &step) { return step.daylight(); });
    const Step *condition = pick(
        steps, [daylight](const Step &step) { return !daylight || step.daylight(); },
        [](const Step &a, const Step &b) {
            // Severity decides first and closeness to noon only breaks ties: rain (4) at 19:30
            // beats clouds (1) at 12:00.
            return a.severity != b.severity ? a.severity > b.severity : a.fromNoon() < b.fromNoon();
        });
    const Step *windiest = pick(
        steps, [](const Step &step) { return step.windSpeed.has_value(); },
        [](const Step &a, const Step &b) { return *a.windSpeed > *b.windSpeed; });

    pugi::xml_node time = forecast.append_child("time");
    const std::chrono::year_month_day civil(date);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(civil.year()), unsigned(civil.month()),
                  unsigned(civil.day()));
    time.append_attribute("day").set_value(text);

    const pugi::xml_node symbol = condition->node.child("symbol");
    // Built attribute by attribute because `var` is changed on the way: "10n" becomes "10d".
    pugi::xml_node folded = time.append_child("symbol");
    for (const char *name : {"number", "name"}) {
        if (const pugi::xml_attribute attribute = symbol.attribute(name))
            folded.append_attribute(name).set_value(attribute.value());
    }
    // A day's summary shows the day picture.
    if (const pugi::xml_attribute var = symbol.attribute("var"))
        folded.append_attribute("var").set_value((std::string(var.value()).substr(0, 2) + 'd').c_str());
    if (windiest) {
        time.append_copy(windiest->node.child("windDirection"));
        time.append_copy(windiest->node.child("windSpeed"));
    }
    pugi::xml_node temperatures = time.append_child("temperature");
    // Copies the original text, so the numbers keep the source's spelling.
    temperatures.append_attribute("min").set_value(lowest->node.child("temperature").attribute("value").value());
    temperatures.append_attribute("max").set_value(highest->node.child("temperature").attribute("value").value());
    for (const char *name : {"pressure", "humidity", "clouds"}) {
        if (const pugi::xml_node element = condition->node.child(name))
            time.append_copy(element);
    }
    return true;
}
} // namespace

QString NoForecastDaysMessage()
{
    return QStringLiteral("The forecast service's answer holds no forecast days");
}

// Groups the steps by local calendar day, reduces each day to one element and writes a new
// document with at most three days. An answer that does not parse, or has no "forecast" under
// "weatherdata", is returned unchanged; a forecast that yields no day raises an exception.
QByteArray FoldThreeHourForecast(const QByteArray &answer, const QDateTime &now)
{
    pugi::xml_document source;
    const pugi::xml_node weatherdata = source.load_buffer(answer.constData(), size_t(answer.size()))
        ? source.child("weatherdata")
        : pugi::xml_node();
    const pugi::xml_node steps = weatherdata.child("forecast");
    if (!steps)
        return answer;

    // Seconds to add to UTC; a missing or unreadable value counts as 0.
    const seconds offset {parseNumber<int>(weatherdata.child("location").child_value("timezone")).value_or(0)};
    // Today by the place's calendar: at 23:30 UTC with an offset of 3600 it is already the next
    // day.
    const sys_days today = std::chrono::floor<days>(sys_seconds(seconds(now.toSecsSinceEpoch())) + offset);

    // The map keeps dates ascending, which the loop that takes the first three days relies on.
    std::map<sys_days, std::vector<Step>> byDate;
    for (const pugi::xml_node step : steps.children("time")) {
        const auto from = parseMoment(step.attribute("from").value());
        const auto to = parseMoment(step.attribute("to").value());
        if (!from || !to)
            continue;
        // The midpoint decides the day: a step from 21:00 to 24:00 UTC has its midpoint at 22:30,
        // which an offset of 7200 moves to 00:30 on the next date.
        const sys_seconds local = *from + (*to - *from) / 2 + offset;
        const sys_days date = std::chrono::floor<days>(local);
        if (date < today)
            continue;
        // Steps stay in document order, on which the earliest-of-equals rule of pick depends.
        byDate[date].emplace_back(step, local - date);
    }
    // Only today is dropped for having fewer than four steps; a later day is kept however few it
    // has.
    if (const auto first = byDate.find(today); first != byDate.end() && first->second.size() < 4)
        byDate.erase(first);

    pugi::xml_document daily;
    pugi::xml_node folded = daily.append_child("weatherdata");
    for (const char *name : {"location", "credit", "meta", "sun"}) {
        if (const pugi::xml_node element = weatherdata.child(name))
            folded.append_copy(element);
    }
    pugi::xml_node forecast = folded.append_child("forecast");
    int kept = 0;
    // Only appended days count, so a date without temperatures does not use up one of the three
    // places.
    for (auto it = byDate.begin(); it != byDate.end() && kept < 3; ++it)
        kept += appendDay(forecast, it->first, it->second) ? 1 : 0;
    if (kept == 0)
        throw Exception(NoForecastDaysMessage());

    return WrittenXml(daily);
}
