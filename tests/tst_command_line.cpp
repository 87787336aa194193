// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The forecast on the command line, through the program itself, without a display, against
// the stand-in services: each source, each exit status, the key never printed, hostile answers,
// the stored forecast, the options.

#include "core/command_line.h"
#include "core/forecast_store.h"
#include "core_test_support.h"
#include "forecast_standin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {
using B = ForecastStandIn::Behaviour;
using Status = CommandLine::Status;
const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
const QDateTime servedAt(QDate(2027, 1, 3), QTime(15, 30), QTimeZone::utc());

// A day as the program prints it: the words a screen reader hears in the forecast window.
const QRegularExpression dayLine(QStringLiteral(
    R"(^(zondag|maandag|dinsdag|woensdag|donderdag|vrijdag|zaterdag), [^,]+, laagste temperatuur -?\d+(,\d+)? gra(ad|den) Celsius, hoogste temperatuur -?\d+(,\d+)? gra(ad|den) Celsius, wind \d+(,\d+)? meter per seconde\.$)"));

// What one finished run left behind. The status is the raw exit code, so tests compare it with
// int(Status::...).
struct Ran
{
    int status;
    QString out;
    QString err;
};
} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void printsTheForecast_data();
    void printsTheForecast();
    void json();
    void failures_data();
    void failures();
    void storedForecastWhenUnreachable();
    void severalPlacesOfTheName();
    void keyNeverPrinted();
    void noControlCharacterPrinted_data();
    void noControlCharacterPrinted();
    void options_data();
    void options();
    void outputNotWritten_data();
    void outputNotWritten();

private:
    // Runs the program with `arguments`, without a display, in the test's own folders; its
    // standard output into `output` where one is named.
    Ran run(const QStringList &arguments, const QString &output = {}) const;
    void writeSettings(const QByteArray &lines) const;
    void useService(const QString &source = {}) const;
    void useOpenMeteo(const QString &host = {}) const;

    // Serves both as the settings folder and as the program's TMPDIR. Replacing the pointer in
    // init() deletes the previous folder with all that a run left in it.
    std::unique_ptr<QTemporaryDir> home_;
    // Replaced in init() as well, so a behaviour, plan or document set on it in one row does not
    // carry over to the next.
    std::unique_ptr<ForecastStandIn> service_;
};

void CommandLineTest::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    // This takes effect in the test's own process too, which is why printsTheForecast() can ask
    // ForecastStore::Places() directly for what the program stored.
    UseSettingsFolder(home_->path());
    service_ = std::make_unique<ForecastStandIn>(key);
    service_->ServeAt(servedAt);
    QVERIFY(service_->Start() != 0);
    useService();
}

Ran CommandLineTest::run(const QStringList &arguments, const QString &output) const
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a platform such as "offscreen", inherited from the test's
    // surroundings, would hide that the program had asked for a display.
    for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(display));
    // Temporary files land in the test's folder, where printsTheForecast() looks for any "vm*.tmp"
    // left over.
    environment.insert(QStringLiteral("TMPDIR"), home_->path());
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    // The program's clock set to the moment the stand-in serves, running on from there, so that
    // it goes by the test's day and not the calendar's (libfaketime; waits keep the real clock).
    const auto joined = [&environment](const char *name, const QString &added, QChar between) {
        // Keeps what the variable already holds. An ASAN_OPTIONS of "detect_leaks=1" becomes
        // "detect_leaks=1:verify_asan_link_order=0"; an unset one gets the added text alone, with
        // no stray separator in front.
        const QString before = environment.value(QLatin1String(name));
        environment.insert(QLatin1String(name), before.isEmpty() ? added : before + between + added);
    };
    joined("LD_PRELOAD", QStringLiteral(VELMORA2_LIBFAKETIME), u' ');
    // (AddressSanitizer, where the program has it, is then not the first library loaded.)
    joined("ASAN_OPTIONS", QStringLiteral("verify_asan_link_order=0"), u':');
    // Gives "@2027-01-03 15:30:00". The quotes keep the @ out of the date format; in FAKETIME it
    // means a clock that starts at this moment and runs on, where a bare date would freeze it.
    environment.insert(QStringLiteral("FAKETIME"), servedAt.toString(QStringLiteral("'@'yyyy-MM-dd HH:mm:ss")));
    environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    // With the output sent to a file, nothing is left to read from the process, and the returned
    // out is empty. Like the environment, this must be set before start().
    if (!output.isEmpty())
        program.setStandardOutputFile(output);
    // The arguments go to the program as a list, without a shell, so "Paris, Texas" arrives as one
    // place, comma and blank included.
    program.start(QStringLiteral(VELMORA2_EXECUTABLE), arguments);
    // Also false when the program could not be started at all, for example when the executable is
    // missing. qFatal then ends the whole test program, not just this row.
    if (!program.waitForFinished(60000))
        qFatal("the program did not end");
    return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
}

// Adds the section header itself, so callers pass only "Name=value" lines, each with its own
// newline. An empty argument gives a file with no settings in it.
void CommandLineTest::writeSettings(const QByteArray &lines) const
{
    writeFile(home_->path() + QStringLiteral("/velmora2/velmora2.conf"), "[General]\n" + lines);
}

// With an empty source the ForecastSource line is left out and the program falls back on its own
// default, which json() expects to be reported as "auto".
void CommandLineTest::useService(const QString &source) const
{
    QByteArray lines = "ForecastHost=" + service_->Host().toUtf8() + "\nForecastApiKey=" + key.toUtf8() + '\n';
    if (!source.isEmpty())
        lines += "ForecastSource=" + source.toUtf8() + '\n';
    writeSettings(lines);
}

// One host plays both of Open-Meteo's services, the place search and the forecast. No key is
// written, so a run that succeeds with these settings did without one.
void CommandLineTest::useOpenMeteo(const QString &host) const
{
    const QByteArray at = (host.isEmpty() ? service_->Host() : host).toUtf8();
    writeSettings("ForecastSource=open-meteo\nGeocodingHost=" + at + "\nOpenMeteoHost=" + at + '\n');
}

void CommandLineTest::printsTheForecast_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("daily") << "daily"
                           << "Utrecht"
                           << "Utrecht (demo), NL";
    QTest::newRow("a free key: 3-hour steps folded") << "auto"
                                                     << "Utrecht"
                                                     << "Utrecht (demo), NL";
    QTest::newRow("Open-Meteo, without a key") << "open-meteo"
                                               << "Breda"
                                               << "Breda (demo), NL";
}

void CommandLineTest::printsTheForecast()
{
    // The place, then a line a day in the words of the forecast window, nothing else; no
    // display, no box; the forecast stored as a click stores it, the answers' files removed.
    QFETCH(QString, source);
    QFETCH(QString, place);
    QFETCH(QString, firstLine);
    if (source == QLatin1String("open-meteo"))
        useOpenMeteo();
    else
        useService(source);
    // Compares the row's name, as the plan is no column of the data. The text must stay equal to
    // the name given in printsTheForecast_data(), or the row runs without the free plan.
    if (QTest::currentDataTag() == QByteArray("a free key: 3-hour steps folded"))
        service_->SetPlan(ForecastStandIn::Plan::Free);
    const Ran ran = run({QStringLiteral("--print"), place});
    QCOMPARE(ran.err, QString());
    QCOMPARE(ran.status, int(Status::Printed));
    const QStringList lines = ran.out.split(u'\n');
    // Five pieces for four lines: the place, three days, and the empty text after the last
    // newline. That lines[4] is empty shows that the output ends in a newline with nothing after
    // it.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], firstLine);
    for (int i = 1; i < 4; ++i)
        QVERIFY2(dayLine.match(lines[i]).hasMatch(), qPrintable(lines[i]));
    QCOMPARE(lines[4], QString());
    QVERIFY(!ran.out.contains(u'¤') && !ran.out.contains(QStringLiteral("mps")));
    // The store goes by the place as it was asked for, "Utrecht", and not by the name in the
    // answer, "Utrecht (demo)".
    QCOMPARE(ForecastStore::Places(), QStringList {place});
    QCOMPARE(QDir(home_->path()).entryList({QStringLiteral("vm*.tmp")}, QDir::Files), QStringList());
}

void CommandLineTest::json()
{
    // One JSON object: the place, its country, the source, when it was fetched, whether it is
    // stored, and the days with their numbers as numbers.
    const Ran ran = run({QStringLiteral("--json"), QStringLiteral("--print"), QStringLiteral("Utrecht")});
    QCOMPARE(ran.status, int(Status::Printed));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(ran.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject object = document.object();
    QCOMPARE(object.value(QStringLiteral("place")).toString(), QStringLiteral("Utrecht (demo)"));
    QCOMPARE(object.value(QStringLiteral("country")).toString(), QStringLiteral("NL"));
    QCOMPARE(object.value(QStringLiteral("source")).toString(), QStringLiteral("auto"));
    // The default of true makes a missing "stored" member fail the check as well. In
    // storedForecastWhenUnreachable(), where true is expected, the usual default of false does the
    // same.
    QCOMPARE(object.value(QStringLiteral("stored")).toBool(true), false);
    QVERIFY(QDateTime::fromString(object.value(QStringLiteral("fetched")).toString(), Qt::ISODate).isValid());
    const QJsonArray days = object.value(QStringLiteral("days")).toArray();
    QCOMPARE(days.size(), 3);
    QCOMPARE(days[0].toObject().value(QStringLiteral("date")).toString(), QStringLiteral("2027-01-03"));
    QCOMPARE(days[0].toObject().value(QStringLiteral("weekday")).toString(), QStringLiteral("zondag"));
    for (const QJsonValue day : days) {
        // isDouble() is false for a number written as a string and for a missing member; the
        // member's name is the message when the check fails.
        for (const char *number : {"code", "lowest", "highest", "wind"})
            QVERIFY2(day.toObject().value(QLatin1String(number)).isDouble(), number);
        QVERIFY(!day.toObject().value(QStringLiteral("condition")).toString().isEmpty());
    }
}

void CommandLineTest::failures_data()
{
    QTest::addColumn<QByteArray>("settings"); // "service", "open-meteo", or the lines themselves
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // A row must supply exactly the type its column was declared with, so the enum values go in as
    // int and failures() turns them back.
    const int normal = int(B::Normal);
    QTest::newRow("no key") << QByteArray("") << normal << "Utrecht" << int(Status::NoUsableKey)
                            << "There is no usable key of the forecast service. Write a key";
    QTest::newRow("a key not of its form")
        << QByteArray("ForecastApiKey=12345\n") << normal << "Utrecht" << int(Status::NoUsableKey)
        << "ForecastSource=open-meteo to ask Open-Meteo without a key.";
    QTest::newRow("a key refused") << QByteArray("refused") << normal << "Utrecht" << int(Status::NoUsableKey)
                                   << "401 Unauthorized";
    QTest::newRow("no such place") << QByteArray("service") << normal << "1234" << int(Status::NoSuchPlace)
                                   << "404 Not Found: city not found";
    QTest::newRow("no such place at Open-Meteo") << QByteArray("open-meteo") << normal << "Nergenshuizen"
                                                 << int(Status::NoSuchPlace) << "No place named \"Nergenshuizen\"";
    QTest::newRow("unreachable, nothing stored")
        << QByteArray("ForecastHost=127.0.0.1:1\nForecastApiKey=" + key.toUtf8() + '\n') << normal << "Utrecht"
        << int(Status::Unreachable) << "Failed to connect to 127.0.0.1 port 1";
    // A 500 counts as unreachable, like a refused connection, and would bring up a stored forecast
    // if there were one. Open-Meteo's 400 further down is a failed service instead, with another
    // status.
    QTest::newRow("500, nothing stored") << QByteArray("service") << int(B::ServerError) << "Utrecht"
                                         << int(Status::Unreachable) << "500 Internal Server Error";
    // An empty error text is contained in every string, so for this row and the next only the
    // status, the empty standard output and the single line on standard error are tested.
    QTest::newRow("an answer that is not XML")
        << QByteArray("service") << int(B::NotXml) << "Utrecht" << int(Status::ServiceFailed) << "";
    QTest::newRow("an answer cut short") << QByteArray("service") << int(B::Truncated) << "Utrecht"
                                         << int(Status::ServiceFailed) << "";
    QTest::newRow("an answer too large") << QByteArray("service") << int(B::Oversized) << "Utrecht"
                                         << int(Status::Failed) << "The answer is larger than 4 MiB";
    QTest::newRow("Open-Meteo's 400") << QByteArray("open-meteo-400") << normal << "Breda" << int(Status::ServiceFailed)
                                      << "400";
    QTest::newRow("settings not of their form") << QByteArray("TimeoutSeconds=0\n") << normal << "Utrecht"
                                                << int(Status::Failed) << "The TimeoutSeconds setting in";
}

void CommandLineTest::failures()
{
    // Each failure: one line on standard error (the text of its box), nothing on standard
    // output, its own status.
    QFETCH(QByteArray, settings);
    QFETCH(int, behaviour);
    QFETCH(QString, place);
    QFETCH(int, status);
    QFETCH(QString, error);
    if (settings == "service") {
        useService();
    } else if (settings == "refused") {
        // This key has the right form, 32 hexadecimal digits, so it passes the program's own check
        // and it is the service that turns it down.
        writeSettings("ForecastHost=" + service_->Host().toUtf8()
                      + "\nForecastApiKey=fedcba9876543210fedcba9876543210\n");
    } else if (settings.startsWith("open-meteo")) {
        // The prefix covers both Open-Meteo rows; the exact comparison below tells them apart. A
        // search answer without a "results" member stands for a name that matches no place.
        useOpenMeteo();
        if (settings == "open-meteo-400")
            service_->SetOpenMeteoError(400);
        else
            service_->ServeSearch(R"({"generationtime_ms":0.5})");
    } else {
        writeSettings(settings);
    }
    service_->SetBehaviour(B(behaviour));
    const Ran ran = run({QStringLiteral("--print"), place});
    QCOMPARE(ran.status, status);
    QCOMPARE(ran.out, QString());
    // Ending in a newline and holding just one together mean exactly one line.
    QVERIFY2(ran.err.endsWith(u'\n') && ran.err.count(u'\n') == 1, qPrintable(ran.err));
    QVERIFY2(ran.err.contains(error), qPrintable(ran.err));
    QVERIFY(!ran.err.contains(key));
}

void CommandLineTest::storedForecastWhenUnreachable()
{
    // Printed once: stored. The service then down: the stored forecast, its line first, status
    // 0, and in JSON marked as stored.
    QCOMPARE(run({QStringLiteral("--print"), QStringLiteral("Utrecht")}).status, int(Status::Printed));
    service_->SetBehaviour(B::ServerError);
    // Asked in lower case on purpose: the forecast was stored for "Utrecht" and must be found
    // whatever the case.
    const Ran ran = run({QStringLiteral("--print"), QStringLiteral("utrecht")});
    QCOMPARE(ran.status, int(Status::Printed));
    const QStringList lines = ran.out.split(u'\n');
    QVERIFY2(lines[0].startsWith(QStringLiteral("Opgeslagen weerbericht van "))
                 && lines[0].endsWith(QStringLiteral("; de weerdienst was niet bereikbaar.")),
             qPrintable(lines[0]));
    QCOMPARE(lines[1], QStringLiteral("Utrecht (demo), NL"));
    // At least one day must follow; the number of days is left open here.
    QVERIFY(!lines.filter(dayLine).isEmpty());
    // The option comes after the place here and before --print in json(), so both orders are
    // covered.
    const Ran json = run({QStringLiteral("--print"), QStringLiteral("Utrecht"), QStringLiteral("--json")});
    QCOMPARE(json.status, int(Status::Printed));
    QCOMPARE(QJsonDocument::fromJson(json.out.toUtf8()).object().value(QStringLiteral("stored")).toBool(), true);
}

void CommandLineTest::severalPlacesOfTheName()
{
    // Nobody to choose: the places and the narrowed names that ask for each, status 3; a
    // narrowed name then prints its forecast.
    useOpenMeteo();
    const Ran ran = run({QStringLiteral("--print"), QStringLiteral("Paris")});
    QCOMPARE(ran.status, int(Status::NoSuchPlace));
    QCOMPARE(ran.out, QString());
    // The newline in front shows that this is a line of its own with another before it. The text
    // before the colon is what the next run passes as its place.
    QVERIFY2(ran.err.contains(QStringLiteral("\nParis, Texas: Paris (demo), Texas, Verenigde Staten\n")),
             qPrintable(ran.err));
    const Ran narrowed = run({QStringLiteral("--print"), QStringLiteral("Paris, Texas")});
    QCOMPARE(narrowed.status, int(Status::Printed));
    QVERIFY(narrowed.out.startsWith(QStringLiteral("Paris (demo), US\n")));
}

void CommandLineTest::keyNeverPrinted()
{
    // A place that holds the key goes nowhere; a key the answer echoes is masked, long texts cut.
    const Ran pasted = run({QStringLiteral("--print"), QStringLiteral("Utrecht ") + key.toUpper()});
    // The key was pasted in capitals, so it has to be recognised in either case. It is refused as
    // bad usage before any request, and the message must not repeat it.
    QCOMPARE(pasted.status, int(Status::BadUsage));
    QVERIFY(!pasted.err.contains(key, Qt::CaseInsensitive));
    QVERIFY(service_->Requests().isEmpty());
    QByteArray hostile = ForecastStandIn::ForecastXml(QStringLiteral("Utrecht"), servedAt.date(), 3,
                                                      QStringLiteral("metric"), QStringLiteral("nl"));
    // Only the opening of the element is replaced: the place's name becomes the 32 characters of
    // the key, 600 times x, and then whatever followed "Utrecht" in the document.
    hostile.replace("<name>Utrecht", "<name>" + key.toUtf8() + QByteArray(600, 'x'));
    service_->ServeDocument(hostile);
    const Ran ran = run({QStringLiteral("--print"), QStringLiteral("Utrecht")});
    QCOMPARE(ran.status, int(Status::Printed));
    QVERIFY(!ran.out.contains(key));
    // Masking comes before cutting. The key shrinks to 8 asterisks, and 8 + 492 = 500 characters
    // are kept before the ellipsis. Cutting first would keep 32 + 468, and only 468 x's would
    // follow the mask.
    QVERIFY2(ran.out.startsWith(QStringLiteral("********") + QString(492, u'x') + u'…'),
             qPrintable(ran.out.left(40)));
}

// The bytes C2 9B are U+009B in UTF-8, the one-character form of a CSI. The literal is split after
// them because the 2 would otherwise be read as part of the hexadecimal escape. The newline is
// written as &#10; since XML turns a plain one inside an attribute into a blank.
void CommandLineTest::noControlCharacterPrinted_data()
{
    // Escape sequences (an OSC that retitles the terminal, a CSI in 7 and 8 bits that clears
    // it), a bell, a carriage return and a newline that forge a line, in each outside text a
    // terminal is given.
    const QByteArray hostile = "\x1b]0;retitled\x07 \x1b[2J \xc2\x9b"
                               "2J \r&#10;zondag, licht bewolkt";
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    // Newlines expected outside JSON: 4 for a place and three days, 1 for a single message, 3 for
    // the choice between two places.
    QTest::addColumn<int>("lines");
    QByteArray forecast = ForecastStandIn::ForecastXml(QStringLiteral("Utrecht"), servedAt.date(), 3,
                                                       QStringLiteral("metric"), QStringLiteral("nl"));
    forecast.replace("<name>Utrecht", "<name>Utrecht" + hostile);
    // The first name attribute after the first "<symbol"; the 6 steps over name=" to the start of
    // its value. It is searched for after the replacement above, which has already shifted the
    // positions.
    const qsizetype condition = forecast.indexOf("name=\"", forecast.indexOf("<symbol")) + 6;
    forecast.insert(condition, hostile);
    QTest::newRow("a forecast's place and condition") << QByteArray("service") << forecast << int(Status::Printed) << 4;
    QTest::newRow("the service's message")
        << QByteArray("service") << QByteArray(R"({"cod":"400","message":"bad\u001b[2J\r\nrequest"})")
        << int(Status::ServiceFailed) << 1;
    // The second region holds a newline followed by "Oord, Fake: Oord", the shape of a line that
    // offers a narrowed name. Were it printed as it is, a third choice would appear and the count
    // would be 4.
    QTest::newRow("places to choose among")
        << QByteArray("open-meteo")
        << QByteArray(R"({"results":[{"name":"Oord","latitude":1,"longitude":2,"admin1":"\u001b]0;x\u0007\u009b2J"},)"
                      R"({"name":"Oord","latitude":3,"longitude":4,"admin1":"Zuid\nOord, Fake: Oord"}]})")
        << int(Status::NoSuchPlace) << 3;
}

void CommandLineTest::noControlCharacterPrinted()
{
    // What reaches the terminal holds no control character but the newlines that end its own
    // lines: each became U+FFFD (or a blank), and no line was forged. JSON gets the same text.
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(int, lines);
    if (settings == "open-meteo") {
        useOpenMeteo();
        service_->ServeSearch(answer);
    } else {
        // The document goes out with status 200 where a forecast is to be printed and with 400
        // where the service's message is.
        service_->ServeDocument(answer, status == int(Status::Printed) ? 200 : 400);
    }
    for (const QStringList &arguments :
         {QStringList {QStringLiteral("--print"), QStringLiteral("Oord")},
          QStringList {QStringLiteral("--print"), QStringLiteral("Oord"), QStringLiteral("--json")}}) {
        const Ran ran = run(arguments);
        QCOMPARE(ran.status, status);
        const QString &printed = status == int(Status::Printed) ? ran.out : ran.err;
        // Requires a trace of the hostile text. Without this, output that had simply lost the text
        // would pass the checks below.
        QVERIFY2(printed.contains(QChar::ReplacementCharacter), qPrintable(printed));
        // --json changes only a printed forecast, which is one object on one line. A failure stays
        // plain text on standard error, so its line count holds with the option too.
        const bool json = arguments.contains(QStringLiteral("--json")) && status == int(Status::Printed);
        QCOMPARE(printed.count(u'\n'), json ? 1 : lines);
        // Other_Control takes in the 8-bit controls such as U+009B besides those below the blank,
        // so both forms of the CSI are caught.
        QVERIFY2(std::none_of(printed.begin(), printed.end(),
                              [](QChar c) { return c.category() == QChar::Other_Control && c != u'\n'; }),
                 qPrintable(printed));
    }
}

void CommandLineTest::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::newRow("--help") << QStringList {"--help"} << int(Status::Printed) << "Exit status: 0 a forecast printed";
    QTest::newRow("--version") << QStringList {"--version"} << int(Status::Printed) << "velmora2 ";
    QTest::newRow("--print without a place") << QStringList {"--print"} << int(Status::BadUsage) << "--print";
    QTest::newRow("--json alone") << QStringList {"--json"} << int(Status::BadUsage) << "--json goes with --print";
    QTest::newRow("an unknown option") << QStringList {"--print", "Utrecht", "--celsius"} << int(Status::BadUsage)
                                       << "celsius";
    QTest::newRow("a second place") << QStringList {"--print", "Utrecht", "Breda"} << int(Status::BadUsage) << "Breda";
}

void CommandLineTest::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    const Ran ran = run(arguments);
    QCOMPARE(ran.status, status);
    // Help and version are answers and belong on standard output; wrong usage is explained on
    // standard error. A failing check shows both.
    QVERIFY2((status == 0 ? ran.out : ran.err).contains(said), qPrintable(ran.out + ran.err));
    // Some rows name a valid place next to the wrong argument, so this shows that the whole
    // command line is judged before the service is asked.
    QVERIFY(service_->Requests().isEmpty());
}

void CommandLineTest::outputNotWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("a forecast") << QStringList {"--print", "Utrecht"};
    QTest::newRow("in JSON") << QStringList {"--print", "Utrecht", "--json"};
    QTest::newRow("the help") << QStringList {"--help"};
}

void CommandLineTest::outputNotWritten()
{
    // A full disk: no forecast printed, so not status 0, and the reason on standard error.
    QFETCH(QStringList, arguments);
    // On Linux, /dev/full opens normally but fails every write with "no space left". Buffered
    // output may meet that only when it is flushed, so the program has to check the flush before
    // it chooses its status.
    const Ran ran = run(arguments, QStringLiteral("/dev/full"));
    QCOMPARE(ran.status, int(Status::Failed));
    // The text after the colon is the system's reason and is not compared.
    QVERIFY2(ran.err.startsWith(QStringLiteral("velmora2: the output could not be written: ")), qPrintable(ran.err));
    QCOMPARE(ran.err.count(u'\n'), 1);
}

// Creates a QCoreApplication only, so the test program itself runs without a display, as the
// program it starts must.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
