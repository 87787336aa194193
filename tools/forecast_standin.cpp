// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "forecast_standin.h"

#include "conditions.h"
#include "open_meteo_standin.h"
#include "place_dice.h"

#include <QTimeZone>

#include <httplib.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

namespace {
// Runs an HTTP server on a thread of its own and answers two keyed XML forecasts, daily and
// 3-hourly, and Open-Meteo's search and forecast. Every request takes the same path: receive()
// records it, orders() copies the settings, misbehave() may wait or spoil the answer, and
// otherwise a proper one is made. Setters and handlers run on different threads and share the
// settings through one mutex. An XML forecast draws its values from one PlaceDice made from the
// place name, so adding, dropping or moving a roll changes which roll the later values get.
QString degrees(double celsius, const QString &units)
{
    // An unknown unit falls through to Celsius. 10 degrees becomes "50.00" for imperial and
    // "283.15" for standard.
    const double value = units == QLatin1String("imperial") ? celsius * 9 / 5 + 32
        : units == QLatin1String("standard")                ? celsius + 273.15
                                                            : celsius;
    return QString::number(value, 'f', 2);
}

void setText(pugi::xml_node element, const char *name, const QString &text)
{
    // pugixml copies the text, so the temporary UTF-8 buffer need not outlive this statement.
    element.append_child(name).text().set(text.toUtf8().constData());
}

void setAttribute(pugi::xml_node element, const char *name, const QString &value)
{
    element.append_attribute(name).set_value(value.toUtf8().constData());
}

// The message goes in unescaped, so it must hold no quotes or backslashes; the callers pass fixed
// texts.
std::string errorJson(int code, const char *message)
{
    return "{\"cod\":" + std::to_string(code) + ",\"message\":\"" + message + "\"}";
}

// The weather a Dutch day of that season may plausibly bring: mostly clouds and rain, some
// clear days, snow only in the cold.
const Condition &plausibleCondition(PlaceDice &dice, double meanCelsius)
{
    static const struct
    {
        const char *group;
        int weight;
    } climate[]
        = {{"Clouds", 35}, {"Rain", 25}, {"Clear", 15}, {"Drizzle", 10}, {"Mist", 6}, {"Snow", 5}, {"Thunderstorm", 4}};
    // The weights add up to 100, so a roll from 0 to 99 always lands on a group. A roll of 70
    // leaves 35 after Clouds, 10 after Rain and -5 after Clear, so it means Clear.
    int roll = dice.roll(100);
    QString group = QStringLiteral("Clouds");
    for (const auto &kind : climate) {
        if ((roll -= kind.weight) < 0) {
            group = QString::fromLatin1(kind.group);
            break;
        }
    }
    // At exactly 3 degrees snow is still possible; above that its share goes to rain, which then
    // has 30 in 100.
    if (group == QLatin1String("Snow") && meanCelsius > 3)
        group = QStringLiteral("Rain");
    QList<const Condition *> candidates;
    for (const Condition &condition : Conditions())
        if (condition.group == group)
            candidates.append(&condition);
    // The table needs at least one entry for each group in the climate list, as nothing checks for
    // an empty choice. The reference stays good because it points into the list that Conditions()
    // keeps.
    return *candidates[dice.roll(int(candidates.size()))];
}

// Letters of any script count. A place of digits or marks alone, such as "1234", is answered with
// 404.
bool hasLetter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}
} // namespace

// The handlers run on the server's threads and the setters on the caller's. The mutex guards
// apiKey and everything declared below it; server, thread and port belong to whoever starts and
// destroys the object.
struct ForecastStandIn::Private
{
    QString apiKey;
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    // Wakes the handlers that sit out a slow or delayed answer when the object is destroyed.
    std::condition_variable stopped;
    bool stopping = false;
    Behaviour behaviour = Behaviour::Normal;
    Plan plan = Plan::Paid;
    // When not empty, sent instead of a made-up forecast, for Open-Meteo's as well as for the XML
    // ones.
    QByteArray document;
    int documentStatus = 200;
    int openMeteoError = 0;
    QByteArray searchAnswer;
    // Invalid means the clock's time.
    QDateTime servedAt;
    // Grows with every request and is not emptied while the object lives.
    QList<Request> requests;

    /// What the stand-in was told, as one request reads it.
    struct Orders
    {
        QString apiKey;
        Plan plan;
        Behaviour behaviour;
        QByteArray document;
        int documentStatus;
        int openMeteoError;
        QByteArray searchAnswer;
        QDateTime now; ///< the moment the answer is made for
    };

    /// Records the request as received.
    Request receive(const httplib::Request &request);
    Orders orders() const;
    void answer(bool daily, const httplib::Request &request, httplib::Response &response);
    void answerOpenMeteo(bool search, const httplib::Request &request, httplib::Response &response);
    bool misbehave(const Orders &told, const httplib::Request &request, httplib::Response &response);
};

// A new behaviour needs a name here as well as a case in misbehave(). Callers compare iterators
// from separate calls, which works because each call returns this same map.
const QMap<QString, ForecastStandIn::Behaviour> &ForecastStandIn::BehaviourNames()
{
    static const QMap<QString, Behaviour> names = {
        {QStringLiteral("normal"), Behaviour::Normal},
        {QStringLiteral("slow"), Behaviour::Slow},
        {QStringLiteral("delayed"), Behaviour::Delayed},
        {QStringLiteral("reset"), Behaviour::Reset},
        {QStringLiteral("oversized"), Behaviour::Oversized},
        {QStringLiteral("truncated"), Behaviour::Truncated},
        {QStringLiteral("not-xml"), Behaviour::NotXml},
        {QStringLiteral("empty"), Behaviour::Empty},
        {QStringLiteral("server-error"), Behaviour::ServerError},
        {QStringLiteral("redirect"), Behaviour::Redirect},
    };
    return names;
}

// The handlers hold `this` and reach the private part through it, so the object must stay in place
// while the server runs. httplib matches the whole path, so "/data/2.5/forecast" does not also
// take the daily requests.
ForecastStandIn::ForecastStandIn(const QString &apiKey) : d(std::make_unique<Private>())
{
    d->apiKey = apiKey;
    d->server.Get("/data/2.5/forecast/daily", [this](const httplib::Request &request, httplib::Response &response) {
        d->answer(true, request, response);
    });
    d->server.Get("/data/2.5/forecast", [this](const httplib::Request &request, httplib::Response &response) {
        d->answer(false, request, response);
    });
    d->server.Get("/v1/search", [this](const httplib::Request &request, httplib::Response &response) {
        d->answerOpenMeteo(true, request, response);
    });
    d->server.Get("/v1/forecast", [this](const httplib::Request &request, httplib::Response &response) {
        d->answerOpenMeteo(false, request, response);
    });
}

// The order matters: waiting handlers are woken first, then the server is stopped, then its thread
// is joined. Without the wake-up the join could last up to the 60 seconds of a slow answer.
ForecastStandIn::~ForecastStandIn()
{
    {
        // Changed under the lock so that a handler between testing the flag and falling asleep
        // cannot miss the notification. The lock ends with the block, because handlers need the
        // mutex to finish.
        const std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->stopped.notify_all();
    d->server.stop();
    // Not joinable when Start() was not called or could not bind.
    if (d->thread.joinable())
        d->thread.join();
}

int ForecastStandIn::Start(int port)
{
    // Binding is done on the caller's thread, so that the chosen port or the failure can be
    // returned; only the listening moves to the new thread. Either kind of failure gives -1 here
    // and 0 to the caller.
    d->port
        = port == 0 ? d->server.bind_to_any_port("127.0.0.1") : (d->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (d->port <= 0)
        return d->port = 0;
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // httplib's stop() does nothing until the server has begun to run; wait for that, so that
    // a stand-in stopped right after its start does not leave its thread listening for ever.
    for (int waited = 0; waited < 5000 && !d->server.is_running(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return d->port;
}

// Shows port 0 until Start() has succeeded.
QString ForecastStandIn::Host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(d->port);
}

// Counts from the next request on: one already under way keeps the copy it took, and a slow answer
// goes on waiting.
void ForecastStandIn::SetBehaviour(Behaviour behaviour)
{
    const std::lock_guard lock(d->mutex);
    d->behaviour = behaviour;
}

void ForecastStandIn::SetApiKey(const QString &apiKey)
{
    const std::lock_guard lock(d->mutex);
    d->apiKey = apiKey;
}

// Free makes the daily forecast answer 401 even with the right key; the 3-hour one still works.
void ForecastStandIn::SetPlan(Plan plan)
{
    const std::lock_guard lock(d->mutex);
    d->plan = plan;
}

// An empty document brings the made-up forecasts back, and the status is then unused. For the XML
// forecasts the checks on key, mode, units, count and place still come first.
void ForecastStandIn::ServeDocument(const QByteArray &document, int status)
{
    const std::lock_guard lock(d->mutex);
    d->document = document;
    d->documentStatus = status;
}

// An invalid moment returns the service to the clock.
void ForecastStandIn::ServeAt(const QDateTime &now)
{
    const std::lock_guard lock(d->mutex);
    d->servedAt = now;
}

// 0 turns the error off; otherwise it goes before every other Open-Meteo answer, fixed ones
// included.
void ForecastStandIn::SetOpenMeteoError(int status)
{
    const std::lock_guard lock(d->mutex);
    d->openMeteoError = status;
}

// Sent with status 200; an empty answer brings the made-up search results back.
void ForecastStandIn::ServeSearch(const QByteArray &answer)
{
    const std::lock_guard lock(d->mutex);
    d->searchAnswer = answer;
}

// Returns a copy made under the lock, so the caller can go through it while new requests arrive.
QList<ForecastStandIn::Request> ForecastStandIn::Requests() const
{
    const std::lock_guard lock(d->mutex);
    return d->requests;
}

// Both answer functions call this first, so refused and spoiled requests are on record too.
ForecastStandIn::Request ForecastStandIn::Private::receive(const httplib::Request &request)
{
    Request received;
    received.target = QByteArray::fromStdString(request.target);
    for (const auto &[name, value] : request.params)
        received.params.insert(QString::fromStdString(name), QString::fromUtf8(value.c_str()));
    // Taken only now, as the conversion above touches nothing shared.
    const std::lock_guard lock(mutex);
    requests.append(received);
    return received;
}

ForecastStandIn::Private::Orders ForecastStandIn::Private::orders() const
{
    const std::lock_guard lock(mutex);
    // Filled by position, so the order must be that of the fields in Orders. One copy under one
    // lock keeps the settings of a request consistent. The time is also read here, so a delayed
    // answer is dated by the request's arrival and not by the end of the wait.
    return {
        apiKey,         plan,           behaviour,    document,
        documentStatus, openMeteoError, searchAnswer, servedAt.isValid() ? servedAt : QDateTime::currentDateTimeUtc()};
}

void ForecastStandIn::Private::answerOpenMeteo(bool search, const httplib::Request &request,
                                               httplib::Response &response)
{
    const Request received = receive(request);
    const Orders told = orders();
    if (misbehave(told, request, response))
        return;
    // The first that applies wins: the error that was set, then a fixed answer, then a made-up
    // one. No key is checked on this path.
    OpenMeteoAnswer answer;
    if (told.openMeteoError != 0)
        answer = OpenMeteoError(told.openMeteoError);
    else if (search && !told.searchAnswer.isEmpty())
        answer = {200, told.searchAnswer};
    else if (search)
        answer = OpenMeteoSearch(received.params);
    else if (!told.document.isEmpty())
        answer = {told.documentStatus, told.document};
    else
        answer = OpenMeteoForecast(received.params, told.now);
    response.status = answer.status;
    response.set_content(answer.body.toStdString(), "application/json; charset=utf-8");
}

void ForecastStandIn::Private::answer(bool daily, const httplib::Request &request, httplib::Response &response)
{
    const Request received = receive(request);
    const Orders told = orders();
    if (misbehave(told, request, response))
        return;
    // Answered below exactly like a wrong key, so the client cannot tell the two apart.
    const bool refused = daily && told.plan == Plan::Free;

    const auto &params = received.params;
    const QString units = params.value(QStringLiteral("units"), QStringLiteral("standard"));
    bool countOk = false;
    // Without "cnt" the daily forecast has 7 days and the other 40 steps, which is five days of
    // eight. Text that is no number clears countOk and leads to 400, as does a daily count of 17.
    const int count
        = params.value(QStringLiteral("cnt"), daily ? QStringLiteral("7") : QStringLiteral("40")).toInt(&countOk);
    const QString place = params.value(QStringLiteral("q"));
    // The checks run from the key to the place and the first that fails decides, so a wrong key
    // gives 401 whatever else is wrong. A fixed document comes after all of them.
    if (params.value(QStringLiteral("APPID")) != told.apiKey || refused) {
        response.status = 401;
        response.set_content(
            errorJson(401, "Invalid API key. Please see https://openweathermap.org/faq#error401 for more info."),
            "application/json; charset=utf-8");
    } else if (params.value(QStringLiteral("mode")) != QLatin1String("xml")) {
        response.status = 400;
        response.set_content(errorJson(400, "this stand-in answers mode=xml only"), "application/json; charset=utf-8");
    } else if (!QStringList {QStringLiteral("metric"), QStringLiteral("imperial"), QStringLiteral("standard")}.contains(
                   units)
               || !countOk || count < 1 || count > (daily ? 16 : 40)) {
        response.status = 400;
        response.set_content(errorJson(400, "wrong units or cnt"), "application/json; charset=utf-8");
    } else if (place.trimmed().isEmpty()) {
        response.status = 400;
        response.set_content(errorJson(400, "Nothing to geocode"), "application/json; charset=utf-8");
    } else if (!hasLetter(place)) {
        response.status = 404;
        response.set_content("<ClientError><cod>404</cod><message>city not found</message></ClientError>",
                             "application/xml; charset=utf-8");
    } else if (!told.document.isEmpty()) {
        response.status = told.documentStatus;
        // The first byte alone decides the type: '{' means JSON, anything else XML.
        response.set_content(told.document.toStdString(),
                             told.document.startsWith('{') ? "application/json" : "application/xml");
    } else if (daily) {
        const QByteArray xml
            = ForecastXml(place, PlaceToday(told.now), count, units, params.value(QStringLiteral("lang")));
        response.set_content(xml.toStdString(), "application/xml; charset=utf-8");
    } else if (units != QLatin1String("metric")) {
        // ThreeHourXml() writes Celsius without converting. A fixed document was dealt with above,
        // so it goes out for the other units too.
        response.status = 400;
        response.set_content(errorJson(400, "this stand-in answers units=metric only"), "application/json");
    } else {
        // From the next 3-hour mark on, as the service does.
        const qint64 step = 3 * 3600;
        const qint64 now = told.now.toSecsSinceEpoch();
        // The epoch began at midnight UTC, so the marks fall on 0, 3, 6 hours and so on. 15:30
        // gives 18:00, and so does 15:00 sharp, as the mark is always a later one.
        const QDateTime first = QDateTime::fromSecsSinceEpoch((now / step + 1) * step, QTimeZone::utc());
        const QByteArray xml = ThreeHourXml(place, first, count, params.value(QStringLiteral("lang")));
        response.set_content(xml.toStdString(), "application/xml; charset=utf-8");
    }
}

// True means the response is finished and the caller must leave it alone. False, also after a
// wait, means the proper answer is still to be made.
bool ForecastStandIn::Private::misbehave(const Orders &told, const httplib::Request &request,
                                         httplib::Response &response)
{
    const Behaviour how = told.behaviour;
    switch (how) {
    case Behaviour::Normal:
        return false;
    case Behaviour::Slow:
    case Behaviour::Delayed: {
        // wait_for() gives the mutex up while it sleeps, so other requests and the setters carry
        // on. The predicate ends the wait early only when the object is being destroyed.
        std::unique_lock lock(mutex);
        stopped.wait_for(lock, how == Behaviour::Slow ? std::chrono::seconds(60) : std::chrono::seconds(2),
                         [this] { return stopping; });
        return false;
    }
    case Behaviour::Reset:
        // Promises 1000 bytes and then fails before the first, so the connection breaks off in the
        // middle of the answer.
        response.set_content_provider(1000, "application/xml",
                                      [](size_t, size_t, httplib::DataSink &) { return false; });
        return true;
    case Behaviour::Oversized:
        // 5 << 20 is 5,242,880 spaces ahead of the root element. The text is still well-formed
        // XML; its size alone is out of the ordinary.
        response.set_content(std::string(5 << 20, ' ') + "<weatherdata/>", "application/xml");
        return true;
    case Behaviour::Truncated: {
        // A real three-day forecast cut at half its bytes: it begins properly but leaves elements
        // open. Units and language are fixed, whatever the request asks.
        const QByteArray xml = ForecastXml(QString::fromStdString(request.get_param_value("q")), PlaceToday(told.now),
                                           3, QStringLiteral("metric"), QStringLiteral("nl"));
        response.set_content(xml.left(xml.size() / 2).toStdString(), "application/xml");
        return true;
    }
    case Behaviour::NotXml:
        // The status stays 200, so only the type and the text show the client that something is
        // wrong.
        response.set_content("Service temporarily unavailable, please try again later.", "text/plain");
        return true;
    case Behaviour::Empty:
        response.set_content(std::string(), "application/xml");
        return true;
    case Behaviour::Redirect:
        // Points outside HTTP, so a client that follows it has to change protocol.
        response.set_redirect("ftp://127.0.0.1/forecast.xml");
        return true;
    case Behaviour::ServerError:
        response.status = 500;
        response.set_content(errorJson(500, "Internal error"), "application/json; charset=utf-8");
        return true;
    }
    // Reached only if the value is none of the enumerators. The switch has no default, which lets
    // the compiler warn about a behaviour without a case.
    return false;
}

namespace {
// location, credit, meta and sun, as both forecasts begin.
pugi::xml_node appendHeader(pugi::xml_document &document, const QString &place, PlaceDice &dice, const QDate &firstDay,
                            int timezone)
{
    // Returned so that the caller can add the forecast behind the header. The five rolls made here
    // come before those for the weather.
    pugi::xml_node weatherdata = document.append_child("weatherdata");
    pugi::xml_node location = weatherdata.append_child("location");
    setText(location, "name", place + QStringLiteral(" (demo)"));
    setText(location, "type", QString());
    setText(location, "country", QStringLiteral("NL"));
    setText(location, "timezone", QString::number(timezone));
    pugi::xml_node coordinates = location.append_child("location");
    setAttribute(coordinates, "altitude", QStringLiteral("0"));
    // Gives 50.75 to 53.54 north and, below, 3.36 to 7.15 east, roughly the Netherlands, whatever
    // the place is called.
    setAttribute(coordinates, "latitude", QString::number(50.75 + dice.roll(280) / 100.0, 'f', 4));
    setAttribute(coordinates, "longitude", QString::number(3.36 + dice.roll(380) / 100.0, 'f', 4));
    setAttribute(coordinates, "geobase", QStringLiteral("geonames"));
    setAttribute(coordinates, "geobaseid", QString::number(2740000 + dice.roll(9999)));
    setText(weatherdata, "credit", QString());
    pugi::xml_node meta = weatherdata.append_child("meta");
    setText(meta, "lastupdate", QString());
    setText(meta, "calctime", QStringLiteral("0.0042"));
    setText(meta, "nextupdate", QString());
    pugi::xml_node sun = weatherdata.append_child("sun");
    // The roll fills in one digit, so the sun rises between 06:40:12 and 06:49:12. Both sun times
    // are given for the first day alone.
    setAttribute(sun, "rise", firstDay.toString(Qt::ISODate) + QStringLiteral("T06:4%1:12").arg(dice.roll(10)));
    setAttribute(sun, "set", firstDay.toString(Qt::ISODate) + QStringLiteral("T16:3%1:40").arg(dice.roll(10)));
    return weatherdata;
}

void appendSymbol(pugi::xml_node time, const Condition &condition, const QString &lang, QChar dayOrNight)
{
    pugi::xml_node symbol = time.append_child("symbol");
    setAttribute(symbol, "number", QString::number(condition.number));
    // Any language but "nl" gets the English text.
    setAttribute(symbol, "name", lang == QLatin1String("nl") ? condition.dutch : condition.english);
    setAttribute(symbol, "var", condition.icon + dayOrNight);
}

void appendWindDirection(pugi::xml_node time, PlaceDice &dice)
{
    pugi::xml_node direction = time.append_child("windDirection");
    const int degree = dice.roll(360);
    static const char *const codes[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    static const char *const names[]
        = {"North", "Northeast", "East", "Southeast", "South", "Southwest", "West", "Northwest"};
    setAttribute(direction, "deg", QString::number(degree));
    // Adding 22 centres the 45-degree sectors on their directions: 0 to 22 is N and 23 to 67 is
    // NE. From 338 on the division gives 8, which the remainder turns back into N.
    setAttribute(direction, "code", QString::fromLatin1(codes[(degree + 22) / 45 % 8]));
    setAttribute(direction, "name", QString::fromLatin1(names[(degree + 22) / 45 % 8]));
}

void appendAir(pugi::xml_node time, PlaceDice &dice, const Condition &condition, const QString &lang)
{
    pugi::xml_node pressure = time.append_child("pressure");
    setAttribute(pressure, "unit", QStringLiteral("hPa"));
    setAttribute(pressure, "value", QString::number(990 + dice.roll(45)));
    pugi::xml_node humidity = time.append_child("humidity");
    setAttribute(humidity, "value", QString::number(40 + dice.roll(60)));
    setAttribute(humidity, "unit", QStringLiteral("%"));
    pugi::xml_node clouds = time.append_child("clouds");
    setAttribute(clouds, "value", lang == QLatin1String("nl") ? condition.dutch : condition.english);
    // 101 so that 100% can come up. The cover is rolled by itself and need not fit the condition.
    setAttribute(clouds, "all", QString::number(dice.roll(101)));
    setAttribute(clouds, "unit", QStringLiteral("%"));
}

// About 3 degrees in January and 17 in July, give or take a few for the place.
double mildTemperature(PlaceDice &dice, const QDate &day)
{
    // The cosine is 1 on day 15, giving 10 - 7 = 3, and -1 half a year later, giving 17. The next
    // line moves this by -2 to +1.9.
    const double season = 10 - 7 * std::cos(2 * M_PI * (day.dayOfYear() - 15) / 365.0);
    return season - 2 + dice.roll(40) / 10.0;
}

QByteArray utf8(const pugi::xml_document &document)
{
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}
} // namespace

QByteArray ForecastStandIn::ForecastXml(const QString &place, const QDate &firstDay, int days, const QString &units,
                                        const QString &lang)
{
    PlaceDice dice(place);
    // Worked out once from the first day and used for all days, which differ by their own rolls
    // alone.
    const double mild = mildTemperature(dice, firstDay);
    pugi::xml_document document;
    pugi::xml_node forecast = appendHeader(document, place, dice, firstDay, 3600).append_child("forecast");
    for (int i = 0; i < days; ++i) {
        const Condition &condition = plausibleCondition(dice, mild);
        // The low ends up 1.37 to 6.27 below the mild value and the high 1.13 to 7.03 above it.
        // They are thus at least 2.5 apart, which keeps the night, evening and morning values
        // below between the two.
        const double low = mild - 1 - dice.roll(50) / 10.0 - 0.37;
        const double high = mild + 1 + dice.roll(60) / 10.0 + 0.13;
        pugi::xml_node time = forecast.append_child("time");
        setAttribute(time, "day", firstDay.addDays(i).toString(Qt::ISODate));
        appendSymbol(time, condition, lang, u'd');
        time.append_child("precipitation");
        appendWindDirection(time, dice);
        pugi::xml_node speed = time.append_child("windSpeed");
        setAttribute(speed, "mps", QString::number(0.5 + dice.roll(140) / 10.0, 'f', 2));
        setAttribute(speed, "name", QStringLiteral("Breeze"));
        pugi::xml_node temperature = time.append_child("temperature");
        // Everything is reckoned in Celsius and converted only on writing, so the offsets mean the
        // same in every unit.
        setAttribute(temperature, "day", degrees((low + high) / 2, units));
        setAttribute(temperature, "min", degrees(low, units));
        setAttribute(temperature, "max", degrees(high, units));
        setAttribute(temperature, "night", degrees(low + 0.5, units));
        setAttribute(temperature, "eve", degrees(high - 1, units));
        setAttribute(temperature, "morn", degrees(low + 1, units));
        appendAir(time, dice, condition, lang);
    }
    return utf8(document);
}

QByteArray ForecastStandIn::ThreeHourXml(const QString &place, const QDateTime &firstStep, int steps,
                                         const QString &lang)
{
    PlaceDice dice(place);
    // Most places an hour ahead of UTC, as in the Netherlands in winter; some far away.
    static const int timezones[] = {3600, 3600, 3600, 3600, 7200, 0, -18000, 19800};
    // The bound must equal the length of the list. Half of the rolls give one hour ahead of UTC;
    // the last two entries are 5 hours behind and 5.5 hours ahead.
    const int offset = timezones[dice.roll(8)];
    // The local date, which may differ from the UTC one: 21:00 UTC is 02:30 the next day at an
    // offset of 19800.
    const QDate firstDay = firstStep.addSecs(offset).date();
    const double mild = mildTemperature(dice, firstDay);
    pugi::xml_document document;
    pugi::xml_node forecast = appendHeader(document, place, dice, firstDay, offset).append_child("forecast");
    // Null forces a choice at the first step, without a roll for the change. Later steps choose
    // anew on one roll in four, and may get the same condition again.
    const Condition *condition = nullptr;
    for (int i = 0; i < steps; ++i) {
        const QDateTime from = firstStep.addSecs(3 * 3600 * i);
        // The middle of the step in local time: a step from 12:00 UTC at an offset of 3600 gives
        // 14:30. Just the time of day is used.
        const QDateTime local = from.addSecs(offset + 90 * 60);
        // The weather changes about twice a day; it is coldest before dawn, warmest mid-afternoon.
        if (!condition || dice.roll(4) == 0)
            condition = &plausibleCondition(dice, mild);
        const double hour = local.time().hour() + local.time().minute() / 60.0;
        // The sine is 0 at 9:00, highest at 15:00 (+3.5) and lowest at 3:00 (-3.5); the roll adds
        // -1 to +0.9. For 14:30 the swing is about +3.47.
        const double celsius = mild + 3.5 * std::sin(2 * M_PI * (hour - 9) / 24) + dice.roll(20) / 10.0 - 1 + 0.03;
        pugi::xml_node time = forecast.append_child("time");
        // 19 characters end after the seconds, which drops the "Z": the times are in UTC but do
        // not say so.
        setAttribute(time, "from", from.toString(Qt::ISODate).left(19));
        setAttribute(time, "to", from.addSecs(3 * 3600).toString(Qt::ISODate).left(19));
        // Day runs from 6:00 up to, but not including, 18:00 by the middle of the step, regardless
        // of the sun times in the header.
        appendSymbol(time, *condition, lang, hour >= 6 && hour < 18 ? u'd' : u'n');
        pugi::xml_node precipitation = time.append_child("precipitation");
        // From 0.00 to 0.99, rolled without regard to the condition, so a clear step may show a
        // high chance of rain.
        setAttribute(precipitation, "probability", QString::number(dice.roll(100) / 100.0, 'f', 2));
        appendWindDirection(time, dice);
        pugi::xml_node speed = time.append_child("windSpeed");
        setAttribute(speed, "mps", QString::number(0.5 + dice.roll(140) / 10.0, 'f', 2));
        setAttribute(speed, "unit", QStringLiteral("m/s"));
        setAttribute(speed, "name", QStringLiteral("Gentle Breeze"));
        pugi::xml_node temperature = time.append_child("temperature");
        setAttribute(temperature, "unit", QStringLiteral("celsius"));
        setAttribute(temperature, "value", QString::number(celsius, 'f', 2));
        setAttribute(temperature, "min", QString::number(celsius - 0.4, 'f', 2));
        setAttribute(temperature, "max", QString::number(celsius + 0.3, 'f', 2));
        pugi::xml_node feelsLike = time.append_child("feels_like");
        setAttribute(feelsLike, "value", QString::number(celsius - 2, 'f', 2));
        setAttribute(feelsLike, "unit", QStringLiteral("celsius"));
        appendAir(time, dice, *condition, lang);
        setAttribute(time.append_child("visibility"), "value", QStringLiteral("10000"));
    }
    return utf8(document);
}
