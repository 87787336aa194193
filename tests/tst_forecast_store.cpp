// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The store of the last forecasts: what it keeps of a forecast, the days it gives back, its
// bounds and modes, and files it did not write.

#include "core/forecast_store.h"

#include "core_test_support.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/stat.h>
#include <thread>

namespace {
const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");

// A daily document of the service's shape, with what the window does not show beside what it
// shows, starting on `first`, `days` days long.
QByteArray dailyDocument(const QDate &first, int days, const QByteArray &name = "Utrecht")
{
    QByteArray document = "<weatherdata><location><name>" + name
        + "</name><type/><country>NL</country><timezone>3600</timezone><location altitude=\"0\" latitude=\"52.09\" "
          "longitude=\"5.12\"/></location><credit/><meta><lastupdate/></meta><forecast>";
    for (int i = 0; i < days; ++i) {
        document += "<time day=\"" + first.addDays(i).toString(Qt::ISODate).toLatin1()
            + "\"><symbol number=\"500\" name=\"lichte regen\" var=\"10d\"/><precipitation value=\"1\"/>"
              "<windSpeed mps=\"4.47\" name=\"Gentle Breeze\"/><temperature day=\"2\" min=\"1.0\" max=\"3.3\"/>"
              "<humidity value=\"90\" unit=\"%\"/></time>";
    }
    return document + "</forecast></weatherdata>";
}

StoredForecast forecast(const QString &place, const QDateTime &fetched, const QString &source = QStringLiteral("auto"))
{
    return {place, source, fetched, ShownDocument(dailyDocument(QDate(2027, 1, 3), 3), key)};
}

const QDateTime fetched = QDateTime(QDate(2027, 1, 3), QTime(15, 30), QTimeZone::utc());

QStringList days(const QByteArray &document)
{
    QStringList found;
    static const QRegularExpression day(QStringLiteral("day=\"([^\"]*)\""));
    for (const QRegularExpressionMatch &match : day.globalMatch(QString::fromUtf8(document)))
        found << match.captured(1);
    return found;
}
} // namespace

class ForecastStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void shownDocumentKeepsWhatTheWindowShows();
    void daysFromToday_data();
    void daysFromToday();
    void lineSaysWhenItWasFetched();
    void keptAndFoundAgain();
    void boundedAndPrivate();
    void failureCostsALogLine();
    void hostileFilesIgnored_data();
    void hostileFilesIgnored();
    void twoProgramsStoringAtOnce();

private:
    std::unique_ptr<QTemporaryDir> home_;
};

void ForecastStoreTest::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    UseSettingsFolder(home_->path());
}

void ForecastStoreTest::shownDocumentKeepsWhatTheWindowShows()
{
    // The place, its country and offset, and of the first three days the values the rows show,
    // the key masked and long texts cut as the window shows them; nothing else.
    const QByteArray document = dailyDocument(QDate(2027, 1, 3), 5, "Utrecht " + key.toUtf8() + QByteArray(600, 'x'));
    const QByteArray shown = ShownDocument(document, key);
    QCOMPARE(days(shown), QStringList({"2027-01-03", "2027-01-04", "2027-01-05"}));
    for (const char *left : {"precipitation", "humidity", "Gentle Breeze", "altitude", "lastupdate", "day=\"2\""})
        QVERIFY2(!shown.contains(left), left);
    for (const char *kept : {"<country>NL</country>", "<timezone>3600</timezone>", "number=\"500\"",
                             "name=\"lichte regen\"", "var=\"10d\"", "mps=\"4.47\"", "min=\"1.0\"", "max=\"3.3\""})
        QVERIFY2(shown.contains(kept), kept);
    QVERIFY(!shown.contains(key.toUtf8()));
    QVERIFY(shown.contains("Utrecht ********" + QByteArray(484, 'x') + "\xE2\x80\xA6</name>"));
    QCOMPARE(ShownDocument("<weatherdata>", key), QByteArray());
    QCOMPARE(ShownDocument("<other/>", key), QByteArray());
}

void ForecastStoreTest::daysFromToday_data()
{
    QTest::addColumn<QByteArray>("offset");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("expected");
    const auto at = [](int day, int hour, int minute) {
        return QDateTime(QDate(2027, 1, day), QTime(hour, minute), QTimeZone::utc());
    };
    const QStringList all {"2027-01-03", "2027-01-04", "2027-01-05"};
    QTest::newRow("the day it was fetched") << QByteArray("3600") << at(3, 15, 30) << all;
    QTest::newRow("the next day") << QByteArray("3600") << at(4, 9, 0) << all.mid(1);
    QTest::newRow("the place's midnight, east of UTC") << QByteArray("3600") << at(3, 23, 0) << all.mid(1);
    QTest::newRow("a second before it") << QByteArray("3600") << at(3, 22, 59).addSecs(59) << all;
    QTest::newRow("west of UTC, still its yesterday") << QByteArray("-18000") << at(4, 4, 59) << all;
    QTest::newRow("no offset: UTC's days") << QByteArray() << at(3, 23, 0) << all;
    QTest::newRow("an offset no place has: UTC's days") << QByteArray("999999") << at(4, 1, 0) << all.mid(1);
    QTest::newRow("the last day") << QByteArray("3600") << at(5, 12, 0) << all.mid(2);
    QTest::newRow("no day left") << QByteArray("3600") << at(6, 0, 0) << QStringList();
}

void ForecastStoreTest::daysFromToday()
{
    QFETCH(QByteArray, offset);
    QFETCH(QDateTime, now);
    QFETCH(QStringList, expected);
    QByteArray document = ShownDocument(dailyDocument(QDate(2027, 1, 3), 3), key);
    document.replace("<timezone>3600</timezone>",
                     offset.isEmpty() ? QByteArray() : "<timezone>" + offset + "</timezone>");
    const QByteArray left = DaysFromToday(document, now);
    QCOMPARE(days(left), expected);
    QCOMPARE(left.isEmpty(), expected.isEmpty());
}

void ForecastStoreTest::lineSaysWhenItWasFetched()
{
    // In the user's own time: the example of a Sunday afternoon in the Netherlands.
    qputenv("TZ", "Europe/Amsterdam");
    tzset();
    QCOMPARE(StoredForecastLine(QDateTime(QDate(2027, 1, 3), QTime(14, 30), QTimeZone::utc())),
             QStringLiteral("Opgeslagen weerbericht van zondag 3 januari 15:30; de weerdienst was niet bereikbaar."));
    QCOMPARE(StoredForecastLine(QDateTime(QDate(2027, 7, 31), QTime(22, 5), QTimeZone::utc())),
             QStringLiteral("Opgeslagen weerbericht van zondag 1 augustus 00:05; de weerdienst was niet bereikbaar."));
    qunsetenv("TZ");
    tzset();
}

void ForecastStoreTest::keptAndFoundAgain()
{
    ForecastStore::Keep(forecast(QStringLiteral("Utrecht"), fetched));
    // (Kept on a thread of its own, which what reads the store waits for.)
    ForecastStore::KeepInBackground(forecast(QStringLiteral("Breda"), fetched.addSecs(60)));
    ForecastStore::Keep(forecast(QStringLiteral("Breda"), fetched.addSecs(60), QStringLiteral("open-meteo")));
    const std::optional<StoredForecast> found
        = ForecastStore::Find(QStringLiteral(" utrecht "), QStringLiteral("auto"));
    QVERIFY(found);
    QCOMPARE(found->place, QStringLiteral("Utrecht"));
    QCOMPARE(found->fetched, fetched);
    QCOMPARE(found->document, forecast(QStringLiteral("Utrecht"), fetched).document);
    // Only for its own source.
    QVERIFY(!ForecastStore::Find(QStringLiteral("Utrecht"), QStringLiteral("open-meteo")));
    // A later forecast of a place takes the earlier one's place; each place is offered once.
    ForecastStore::Keep(forecast(QStringLiteral("UTRECHT"), fetched.addSecs(120)));
    ForecastStore::Keep(forecast(QStringLiteral(" "), fetched.addSecs(180))); // (no place: not kept)
    QCOMPARE(ForecastStore::Find(QStringLiteral("Utrecht"), QStringLiteral("auto"))->fetched, fetched.addSecs(120));
    QCOMPARE(ForecastStore::Places(), QStringList({"UTRECHT", "Breda"}));
    QCOMPARE(QDir(ForecastStore::FolderName()).entryList(QDir::Files).size(), 3);
    // A file of the store's form written by hand (the fuzzing's seed) reads as well.
    QCOMPARE(ForecastStore::Read(readFile(QStringLiteral(VELMORA2_TEST_DATA "/stored_forecast.json")))->place,
             QStringLiteral("Utrecht"));
}

void ForecastStoreTest::boundedAndPrivate()
{
    // At most MaxPlaces places, the one fetched longest ago removed first; the folder and the
    // files for the user alone.
    for (int i = 0; i <= ForecastStore::MaxPlaces; ++i)
        ForecastStore::Keep(forecast(QStringLiteral("Plaats %1").arg(i), fetched.addSecs(i)));
    const QStringList places = ForecastStore::Places();
    QCOMPARE(places.size(), ForecastStore::MaxPlaces);
    QCOMPARE(places.first(), QStringLiteral("Plaats %1").arg(ForecastStore::MaxPlaces));
    QCOMPARE(places.last(), QStringLiteral("Plaats 1"));
    QVERIFY(!ForecastStore::Find(QStringLiteral("Plaats 0"), QStringLiteral("auto")));
    const QStringList files = QDir(ForecastStore::FolderName()).entryList(QDir::Files);
    QCOMPARE(files.size(), ForecastStore::MaxPlaces);
    QCOMPARE(fileMode(ForecastStore::FolderName()), 0700);
    for (const QString &file : files) {
        QCOMPARE(fileMode(ForecastStore::FolderName() + u'/' + file), 0600);
        QVERIFY(QFileInfo(ForecastStore::FolderName() + u'/' + file).size() <= ForecastStore::MaxSize);
    }
}

void ForecastStoreTest::failureCostsALogLine()
{
    // A forecast too large for the store, and a store whose folder is a file: a log line each,
    // nothing raised, nothing kept.
    StoredForecast large = forecast(QStringLiteral("Groot"), fetched);
    large.document.replace("lichte regen", QByteArray(ForecastStore::MaxSize, 'r'));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^the forecast cannot be stored in .*larger than 64 KiB")));
    ForecastStore::Keep(large);
    QVERIFY(ForecastStore::Places().isEmpty());
    writeFile(ForecastStore::FolderName(), "not a folder");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^the forecast cannot be stored in ")));
    ForecastStore::Keep(forecast(QStringLiteral("Utrecht"), fetched));
    QVERIFY(ForecastStore::Places().isEmpty());
}

void ForecastStoreTest::hostileFilesIgnored_data()
{
    QTest::addColumn<QByteArray>("content");
    // (What the store writes does not depend on where it writes.)
    const QTemporaryDir elsewhere;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(elsewhere.path()));
    ForecastStore::Keep(forecast(QStringLiteral("Utrecht"), fetched));
    const QString file = QDir(ForecastStore::FolderName()).entryList(QDir::Files).value(0);
    const QByteArray good = readFile(ForecastStore::FolderName() + u'/' + file);
    QVERIFY(ForecastStore::Read(good));
    const auto edited = [&good](const char *from, const char *to) { return QByteArray(good).replace(from, to); };
    QTest::newRow("not JSON") << good.left(good.size() / 2);
    QTest::newRow("cut short in a character") << QByteArray("{\"place\":\"\xF0\x9F");
    QTest::newRow("larger than is read") << edited("\"place\"",
                                                   "\"x\":\"" + QByteArray(70 << 10, ' ') + "\",\"place\"");
    QTest::newRow("a number for a text") << edited("\"source\":\"auto\"", "\"source\":1");
    QTest::newRow("no place") << edited("\"place\":\"Utrecht\"", "\"place\":\" \"");
    QTest::newRow("a moment that is none") << edited("2027-01-03T15:30:00Z", "2027-02-30T15:30:00Z");
    QTest::newRow("a moment in another form") << edited("2027-01-03T15:30:00Z", "2027-01-03 15:30");
    QTest::newRow("a document that is not XML") << edited("<weatherdata>", "<weatherdata");
    QTest::newRow("a document of no place") << edited("<name>Utrecht</name>", "");
    QTest::newRow("a day that is no date") << edited("2027-01-04", "2027-13-04");
    QTest::newRow("a condition that is no number") << edited("number=\\\"500\\\"", "number=\\\"5e2\\\"");
    QTest::newRow("a picture that is a path") << edited("var=\\\"10d\\\"", "var=\\\"10/../../x\\\"");
    QTest::newRow("another place's file") << edited("\"place\":\"Utrecht\"", "\"place\":\"Breda\"");
    QTest::newRow("a folder") << QByteArray();
    QTest::newRow("a pipe") << QByteArray("fifo");
}

void ForecastStoreTest::hostileFilesIgnored()
{
    // Edited by hand, cut short, hostile, huge or another kind of file: no forecast, with a log
    // line (another place's file reads, but is not this place's); the next good forecast of the
    // place replaces it.
    QFETCH(QByteArray, content);
    ForecastStore::Keep(forecast(QStringLiteral("Utrecht"), fetched));
    const QString file = QDir(ForecastStore::FolderName())
                             .absoluteFilePath(QDir(ForecastStore::FolderName()).entryList(QDir::Files).value(0));
    QVERIFY(QFile::remove(file));
    if (content.isEmpty())
        QVERIFY(QDir().mkdir(file));
    else if (content == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else
        writeFile(file, content);
    if (!QByteArray(QTest::currentDataTag()).startsWith("another"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^the stored forecast .* is ignored: ")));
    QVERIFY(!ForecastStore::Find(QStringLiteral("Utrecht"), QStringLiteral("auto")));
    if (content.isEmpty())
        QVERIFY(QDir().rmdir(file));
    ForecastStore::Keep(forecast(QStringLiteral("Utrecht"), fetched.addSecs(60)));
    QCOMPARE(ForecastStore::Find(QStringLiteral("Utrecht"), QStringLiteral("auto"))->fetched, fetched.addSecs(60));
}

void ForecastStoreTest::twoProgramsStoringAtOnce()
{
    // Two programs storing at once, each its own places and both one place: every place of each
    // is kept, the shared one as either wrote it.
    const auto store = [](const QString &prefix, int offset) {
        for (int i = 0; i < 8; ++i) {
            ForecastStore::Keep(forecast(prefix + QString::number(i), fetched.addSecs(offset + i)));
            ForecastStore::Keep(forecast(QStringLiteral("Gedeeld"), fetched.addSecs(offset + i)));
        }
    };
    std::thread first(store, QStringLiteral("Eerste "), 0);
    std::thread second(store, QStringLiteral("Tweede "), 100);
    first.join();
    second.join();
    const QStringList places = ForecastStore::Places();
    QCOMPARE(places.size(), 17);
    for (int i = 0; i < 8; ++i) {
        QVERIFY(places.contains(QStringLiteral("Eerste %1").arg(i)));
        QVERIFY(places.contains(QStringLiteral("Tweede %1").arg(i)));
    }
    QVERIFY(ForecastStore::Find(QStringLiteral("Gedeeld"), QStringLiteral("auto")));
    QVERIFY(QDir(ForecastStore::FolderName()).entryList({QStringLiteral("*.json")}, QDir::Files).size() == 17);
}

QTEST_GUILESS_MAIN(ForecastStoreTest)
#include "tst_forecast_store.moc"
