// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/command_line.h"

#include "core/daily.h"
#include "core/forecast_request.h"
#include "core/forecast_store.h"
#include "core/forecast_words.h"
#include "core/platform/exception.h"
#include "core/platform/interface.h"
#include "core/platform/xml_document.h"
#include "core/platform/xml_node.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace {
using CommandLine::Status;

const QStringList printOption {QStringLiteral("print")};
const QStringList jsonOption {QStringLiteral("json")};

// What the statuses mean, as --help and the manual page say them.
const char *const statuses = "Exit status: 0 a forecast printed (a stored one too), 2 bad usage, 3 no such place "
                             "(or several of the name), 4 no usable key or one the service refused, 5 the service "
                             "could not be reached and nothing is stored for the place, 6 the service refused or "
                             "answered badly, 1 anything else.";

// An error ends the command line with its status and one line on standard error.
struct Failure
{
    Status status;
    QString text;
};

// A text as one line: its lines joined by blanks.
QString oneLine(const QString &text)
{
    return text.split(u'\n', Qt::SkipEmptyParts).join(u' ').simplified();
}

// A line as it may reach a terminal. Text from outside can hold control characters: an escape
// sequence retitles the terminal or rewrites its screen, a carriage return or a newline forges
// a line. Each becomes a blank where it is white space, else U+FFFD.
QString printable(QString line)
{
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control)
            c = c.isSpace() ? QChar(u' ') : QChar(QChar::ReplacementCharacter);
    }
    return line;
}

// Text from outside as the command line prints it: the key masked, cut as in the windows, and
// printable, in the text and in JSON alike.
QString shown(const QString &text, const QString &key)
{
    return printable(OutsideText(text, key));
}

// An error's lines on standard error, each printable.
void printError(const QString &text, QTextStream &err)
{
    for (const QString &line : text.split(u'\n'))
        err << printable(line) << '\n';
}

QString howToSetAKey()
{
    return QStringLiteral("Write a key of the forecast service (32 characters 0-9 and a-f, from openweathermap.org) "
                          "as ForecastApiKey in %1, or ForecastSource=open-meteo to ask Open-Meteo without a key.")
        .arg(ForecastSettings::FileName());
}

// One day of the forecast, read as the forecast window reads it.
struct Day
{
    QString date, weekday, condition, lowest, highest, wind;
    int code = 0;
};

// The forecast read from a daily document: its place, its country and up to three days.
struct Forecast
{
    QString place, country;
    QList<Day> days;
};

Forecast readForecast(const QByteArray &document, const QString &key)
{
    TXMLDocument xml;
    xml.LoadFromXML(document);
    const Ref<IXMLweatherdataType> weatherdata = BindWeatherData(&xml);
    if (!weatherdata)
        throw Exception(NotAForecast(document, key));
    Forecast forecast;
    forecast.place = shown(weatherdata->Location()->Name(), key);
    const Ref<IXMLNode> country = weatherdata->Location()->ChildNodes()->FindNode(QStringLiteral("country"));
    forecast.country = country ? shown(country->Text(), key) : QString();
    const int days = std::min(3, weatherdata->Forecast()->Count());
    for (int i = 0; i < days; ++i) {
        const Ref<IXMLtimeType> time = weatherdata->Forecast()->Time(i);
        Day day;
        day.date = shown(time->Day(), key);
        day.weekday = DutchWeekdayOfDay(day.date);
        day.code = time->Symbol()->Number();
        day.condition = shown(time->Symbol()->Name(), key);
        day.lowest = shown(time->Temperature()->Min(), key);
        day.highest = shown(time->Temperature()->Max(), key);
        day.wind = shown(time->WindSpeed()->Mps(), key);
        forecast.days << day;
    }
    if (forecast.days.isEmpty())
        throw Exception(NotAForecast(document, key));
    return forecast;
}

// A number of the answer as JSON: a number where it is one, else null.
QJsonValue jsonNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

void print(const Forecast &forecast, const ForecastSettings &settings, const QDateTime &fetched, bool stored, bool json,
           QTextStream &out)
{
    if (json) {
        QJsonArray days;
        for (const Day &day : forecast.days) {
            days.append(QJsonObject {{QStringLiteral("date"), day.date},
                                     {QStringLiteral("weekday"), day.weekday},
                                     {QStringLiteral("condition"), day.condition},
                                     {QStringLiteral("code"), day.code},
                                     {QStringLiteral("lowest"), jsonNumber(day.lowest)},
                                     {QStringLiteral("highest"), jsonNumber(day.highest)},
                                     {QStringLiteral("wind"), jsonNumber(day.wind)}});
        }
        const QJsonObject object {{QStringLiteral("place"), forecast.place},
                                  {QStringLiteral("country"), forecast.country},
                                  {QStringLiteral("source"), SourceName(settings.Source)},
                                  {QStringLiteral("fetched"), fetched.toUTC().toString(Qt::ISODate)},
                                  {QStringLiteral("stored"), stored},
                                  {QStringLiteral("days"), days}};
        out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
        return;
    }
    // As the forecast window says it: a stored forecast's line first, the place, a line a day.
    if (stored)
        out << StoredForecastLine(fetched) << '\n';
    out << SpokenPlace(forecast.place, forecast.country) << '\n';
    for (const Day &day : forecast.days)
        out << SpokenDay(day.weekday, day.condition, day.lowest, day.highest, day.wind) << ".\n";
}

// What a failed download means for the command line; nothing for one that succeeded.
std::optional<Failure> failureOf(const FetchedAnswer &answer, const ForecastSettings &settings, ForecastEndpoint asked)
{
    if (answer.fileError.code != 0)
        return Failure {Status::Failed, answer.fileError.text};
    const DownloadResult &result = answer.result;
    if (result.status == DownloadStatus::Ok)
        return std::nullopt;
    const QString text = oneLine(DescribeFailure(result, settings.ForecastApiKey, asked).text);
    if (ServiceUnreachable(result))
        return Failure {Status::Unreachable, text};
    if (RefusesKey(asked, result))
        return Failure {Status::NoUsableKey, text + u' ' + howToSetAKey()};
    if (result.status == DownloadStatus::HttpError)
        return Failure {result.httpStatus == 404 ? Status::NoSuchPlace : Status::ServiceFailed, text};
    return Failure {Status::Failed, text};
}

// The command line's --print: the forecast of `typed`, as a click asks it. A failure raises a
// Failure; an Exception of the reading of an answer is the service's answering badly.
Status printForecast(const QString &typed, bool json, QTextStream &out)
{
    const ForecastSettings settings = ForecastSettings::Read();
    const QString &key = settings.ForecastApiKey;
    if (settings.Source != ForecastSource::OpenMeteo && key.isEmpty())
        throw Failure {Status::NoUsableKey,
                       QStringLiteral("There is no usable key of the forecast service. ") + howToSetAKey()};
    if (const QString &withheld = settings.KeyToWithhold(); HoldsKey(typed, withheld)) {
        throw Failure {Status::BadUsage,
                       QStringLiteral("The place holds your key of the forecast service; Velmora 2 does not send it "
                                      "as a place.")};
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString storedAs = typed;
    std::optional<Failure> failed;
    QByteArray document;
    try {
        if (settings.Source == ForecastSource::OpenMeteo) {
            const PlaceLookup lookup = LookUpPlace(typed, settings, {});
            storedAs = lookup.storedAs;
            if (lookup.search)
                failed = failureOf(*lookup.search, settings, ForecastEndpoint::PlaceSearch);
            if (!failed && !lookup.choices.empty()) {
                // Nobody to choose: the places, and the narrowed names that ask for each.
                QStringList lines {QStringLiteral("Several places are named \"%1\"; ask for one by the name before "
                                                  "its colon:")
                                       .arg(shown(typed, key))};
                for (const FoundPlace &place : lookup.choices)
                    lines << shown(NarrowedPlaceName(place) + QStringLiteral(": ") + PlaceRow(place), key);
                throw Failure {Status::NoSuchPlace, lines.join(u'\n')};
            }
            if (!failed) {
                const FetchedAnswer answer
                    = FetchAnswer(OpenMeteoUrl(settings, lookup.place->latitude, lookup.place->longitude),
                                  ForecastEndpoint::OpenMeteo, settings, {});
                failed = failureOf(answer, settings, ForecastEndpoint::OpenMeteo);
                if (!failed)
                    document = OpenMeteoToDaily(answer.text, *lookup.place);
            }
        } else {
            RefusedKeys refusedByDaily;
            const ServiceAnswer answer = FetchServiceForecast(typed, settings, refusedByDaily, now, {});
            failed = failureOf(answer.answer, settings, answer.endpoint);
            document = answer.answer.text;
        }
    } catch (const Exception &e) {
        // An unknown place, or an answer that is not the service's.
        const bool unknown = e.Message().startsWith(QStringLiteral("No place named"));
        throw Failure {unknown ? Status::NoSuchPlace : Status::ServiceFailed, oneLine(e.Message())};
    }

    if (failed && failed->status == Status::Unreachable) {
        // The forecast stored for the place, when there is one, from today on.
        const std::optional<StoredForecast> stored = ForecastStore::Find(storedAs, SourceName(settings.Source));
        const QByteArray days = stored ? DaysFromToday(stored->document, now) : QByteArray();
        if (days.isEmpty())
            throw *failed;
        print(readForecast(days, key), settings, stored->fetched, true, json, out);
        return Status::Printed;
    }
    if (failed)
        throw *failed;
    Forecast forecast;
    try {
        forecast = readForecast(document, key);
    } catch (const Exception &e) {
        throw Failure {Status::ServiceFailed, oneLine(e.Message())};
    }
    print(forecast, settings, now, false, json, out);
    ForecastStore::Keep({storedAs, SourceName(settings.Source), now, ShownDocument(document, key)});
    return Status::Printed;
}
} // namespace

bool CommandLine::Asked(const QStringList &arguments)
{
    static const QStringList options {QStringLiteral("--print"), QStringLiteral("--json"),    QStringLiteral("--help"),
                                      QStringLiteral("-h"),      QStringLiteral("--version"), QStringLiteral("-v")};
    return std::any_of(arguments.begin() + std::min<qsizetype>(1, arguments.size()), arguments.end(),
                       [](const QString &argument) {
                           return options.contains(argument) || argument.startsWith(QStringLiteral("--print="));
                       });
}

namespace {
// The command line's work: the options read, and the forecast, the help or the version printed.
Status answer(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The three-day forecast of a place, without a window: velmora2 --print PLACE prints the place "
                       "and a line a day, in the words a screen reader hears in the forecast window; with --json one "
                       "JSON object. Errors are one line on standard error.\n\n")
        + QLatin1String(statuses));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption({printOption, QStringLiteral("Prints the forecast of <place>, asked as the window asks it."),
                      QStringLiteral("place")});
    parser.addOption({jsonOption, QStringLiteral("Prints the forecast as one JSON object.")});
    const auto usage = [&err](const QString &why) {
        printError(QStringLiteral("velmora2: %1 (see velmora2 --help)").arg(oneLine(why)), err);
        return Status::BadUsage;
    };
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        out << parser.helpText();
        return Status::Printed;
    }
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n';
        return Status::Printed;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    if (!parser.isSet(printOption.first()))
        return usage(QStringLiteral("--json goes with --print PLACE"));
    // The answers' temporary files in a folder of their own, removed with them: a status bar
    // that asks every minute would otherwise fill the temporary folder.
    const QTemporaryDir answers;
    if (answers.isValid())
        qputenv("TMPDIR", QFile::encodeName(answers.path()));
    try {
        return printForecast(parser.value(printOption.first()), parser.isSet(jsonOption.first()), out);
    } catch (const Failure &failure) {
        printError(failure.text, err);
        return failure.status;
    } catch (const Exception &e) {
        printError(oneLine(e.Message()), err);
        return Status::Failed;
    } catch (const std::bad_alloc &) {
        err << "Out of memory\n";
        return Status::Failed;
    }
}
} // namespace

CommandLine::Status CommandLine::Run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const Status status = answer(arguments, out, err);
    // Output that could not be written (a full disk, a closed standard output) is no forecast
    // printed.
    out.flush();
    if (out.status() == QTextStream::Ok)
        return status;
    const QString why = out.device() ? out.device()->errorString() : QString();
    printError(QStringLiteral("velmora2: the output could not be written: %1").arg(why), err);
    return Status::Failed;
}
