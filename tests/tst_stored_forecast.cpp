// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The last forecast of a place shown when the service cannot be reached, after the boxes of
// the failure, marked with its age; never for a failure that is no outage; the places of the
// stored forecasts offered in the place field.

#include "core/forecast_store.h"
#include "forecast_fixture.h"
#include "place_dialog.h"
#include "widgets/platform/image.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCompleter>
#include <QListWidget>
#include <QRegularExpression>

namespace {
using B = ForecastStandIn::Behaviour;

// The stand-in's days, and the next morning's clock, when the first of them is yesterday.
const QDateTime nextMorning = ForecastFixture::servedAt.addSecs(18 * 3600);

// The ways a click cannot reach the service, and failures that are no outage.
enum class Failure {
    NoSuchHost,
    NoConnection,
    TimeOut,
    ServerError,
    TooManyRequests,
    OpenMeteoUnavailable,
    OpenMeteoTooManyRequests,
    OpenMeteoNoConnection,
    RefusedKey,
    UnknownPlace,
    NotAForecast,
    OpenMeteoUnknownPlace,
};

bool asksOpenMeteo(Failure failure)
{
    return (failure >= Failure::OpenMeteoUnavailable && failure <= Failure::OpenMeteoNoConnection)
        || failure == Failure::OpenMeteoUnknownPlace;
}

// The settings and the stand-in of a click that fails so.
void fail(ForecastFixture &fixture, Failure failure)
{
    const QString host = fixture.service.Host();
    const QString key = ForecastFixture::apiKey;
    switch (failure) {
    case Failure::NoSuchHost:
        fixture.WriteSettings(QStringLiteral("velmora-outage.invalid"), key, 5);
        break;
    case Failure::NoConnection:
        fixture.WriteSettings(QStringLiteral("127.0.0.1:1"), key);
        break;
    case Failure::TimeOut:
        fixture.WriteSettings(host, key, 1);
        fixture.service.SetBehaviour(B::Slow);
        break;
    case Failure::ServerError:
        fixture.service.SetBehaviour(B::ServerError);
        break;
    case Failure::TooManyRequests:
        fixture.service.ServeDocument(R"({"cod":429,"message":"Your account is temporary blocked"})", 429);
        break;
    case Failure::OpenMeteoUnavailable:
        fixture.service.SetOpenMeteoError(503);
        break;
    case Failure::OpenMeteoTooManyRequests:
        fixture.service.SetOpenMeteoError(429);
        break;
    case Failure::OpenMeteoNoConnection:
        writeFile(ForecastSettings::FileName(),
                  "[General]\nForecastSource=open-meteo\nGeocodingHost=127.0.0.1:1\nOpenMeteoHost=127.0.0.1:1\n");
        break;
    case Failure::RefusedKey:
        fixture.WriteSettings(host, QStringLiteral("fedcba9876543210fedcba9876543210"));
        break;
    case Failure::NotAForecast:
        fixture.service.SetBehaviour(B::NotXml);
        break;
    case Failure::UnknownPlace:
    case Failure::OpenMeteoUnknownPlace:
        fixture.service.ServeSearch(R"({"generationtime_ms":0.5})");
        break;
    }
}

// The place each failure asks for: one the stand-in knows, but not at the unknown place.
QString placeOf(Failure failure)
{
    return failure == Failure::UnknownPlace ? QStringLiteral("1234") : QStringLiteral("Breda");
}

// What a box showed, and whether the forecast window stood open behind it.
struct SeenBox
{
    QString text;
    bool forecastShown;
    bool operator==(const SeenBox &) const = default;
};

class SeenBoxes
{
public:
    SeenBoxes()
    {
        previous_ = SetMessageBoxRecorder([this](const MessageBoxContent &box) {
            // (How long a failed transfer took differs from click to click.)
            static const QRegularExpression took(QStringLiteral("\\d+ (ms|milliseconds)\\b"));
            boxes << SeenBox {QString(box.text).replace(took, QStringLiteral("N \\1")), Form2->isVisible()};
        });
    }
    ~SeenBoxes() { SetMessageBoxRecorder(std::move(previous_)); }
    SeenBoxes(const SeenBoxes &) = delete;
    SeenBoxes &operator=(const SeenBoxes &) = delete;

    QList<SeenBox> boxes;

private:
    MessageBoxRecorder previous_;
};

// The texts of the forecast window's rows, a row a line.
QStringList rowsShown()
{
    QStringList rows;
    const QList<QList<QLabel *>> labels {
        {Form2->lblDay1, Form2->lblwConDay1, Form2->lblwMinTempDay1, Form2->lblwMaxTempDay1, Form2->lblwWindDay1},
        {Form2->lblDay2, Form2->lblwConDay2, Form2->lblwMinTempDay2, Form2->lblwMaxTempDay2, Form2->lblwWindDay2},
        {Form2->lblDay3, Form2->lblwConDay3, Form2->lblwMinTempDay3, Form2->lblwMaxTempDay3, Form2->lblwWindDay3}};
    for (const QList<QLabel *> &row : labels) {
        QStringList texts;
        for (QLabel *label : row)
            texts << label->text();
        rows << texts.join(u'|');
    }
    return rows;
}
} // namespace

class StoredForecastTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void shownWhenUnreachable_data();
    void shownWhenUnreachable();
    void notForOtherFailures_data();
    void notForOtherFailures();
    void chosenPlaceStoredByItsNarrowedName();
    void fieldOffersEarlierPlaces();

private:
    QByteArray previousZone_;
};

void StoredForecastTest::initTestCase()
{
    // The line says the fetch's moment in the user's time: here UTC, the stand-in's own.
    previousZone_ = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
}

void StoredForecastTest::cleanupTestCase()
{
    qputenv("TZ", previousZone_);
    tzset();
}

void StoredForecastTest::shownWhenUnreachable_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("no such host") << int(Failure::NoSuchHost);
    QTest::newRow("no connection") << int(Failure::NoConnection);
    QTest::newRow("time-out") << int(Failure::TimeOut);
    QTest::newRow("500") << int(Failure::ServerError);
    QTest::newRow("429") << int(Failure::TooManyRequests);
    QTest::newRow("Open-Meteo 503") << int(Failure::OpenMeteoUnavailable);
    QTest::newRow("Open-Meteo 429") << int(Failure::OpenMeteoTooManyRequests);
    QTest::newRow("Open-Meteo, no connection") << int(Failure::OpenMeteoNoConnection);
}

void StoredForecastTest::shownWhenUnreachable()
{
    // The click that fails shows today's boxes, in today's order, with or without a stored
    // forecast; after the last, the forecast stored yesterday afternoon, from today on (its
    // first day left out, its third row empty), with its line, said first.
    QFETCH(int, kind);
    const auto failure = Failure(kind);
    QList<SeenBox> today;
    {
        ForecastFixture fixture;
        if (asksOpenMeteo(failure))
            fixture.UseOpenMeteo();
        fail(fixture, failure);
        const SeenBoxes seen;
        fixture.Ask(placeOf(failure));
        today = seen.boxes;
        QVERIFY(!today.isEmpty());
        QVERIFY(!Form2->isVisible());
    }
    ForecastFixture fixture;
    if (asksOpenMeteo(failure))
        fixture.UseOpenMeteo();
    fixture.main.Clock = [] { return ForecastFixture::servedAt; };
    fixture.Ask(placeOf(failure));
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    const QStringList fresh = rowsShown();
    const QString caption = Form2->Caption();
    Form2->close();

    fail(fixture, failure);
    fixture.main.Clock = [] { return nextMorning; };
    const SeenBoxes seen;
    fixture.Ask(placeOf(failure));
    QCOMPARE(seen.boxes, today);
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->Caption(), caption);
    QCOMPARE(rowsShown(), QStringList({fresh[1], fresh[2], QStringLiteral("||||")}));
    QVERIFY(Form2->wImageDay3->Picture()->Image().isNull());
    QVERIFY(!Form2->wImageDay2->Picture()->Image().isNull());
    const QString line
        = QStringLiteral("Opgeslagen weerbericht van zondag 3 januari 15:30; de weerdienst was niet bereikbaar.");
    QVERIFY(Form2->lblStored->isVisible());
    QCOMPARE(Form2->lblStored->text(), line);
    QCOMPARE(Form2->lblCredit->isVisible(), asksOpenMeteo(failure));
    QVERIFY2(Form2->SpokenContent().startsWith(line + u' ' + caption.mid(12)), qPrintable(Form2->SpokenContent()));
    QVERIFY(!Form2->SpokenContent().contains(fresh[0].section(u'|', 0, 0) + QStringLiteral(", ")));

    // The next fresh forecast is shown as designed, without the line.
    fixture.WriteSettings(fixture.service.Host(), ForecastFixture::apiKey);
    if (asksOpenMeteo(failure))
        fixture.UseOpenMeteo();
    fixture.service.SetBehaviour(B::Normal);
    fixture.service.ServeDocument({});
    fixture.service.SetOpenMeteoError(0);
    fixture.main.Clock = [] { return ForecastFixture::servedAt; };
    fixture.Ask(placeOf(failure));
    QCOMPARE(rowsShown(), fresh);
    QVERIFY(!Form2->lblStored->isVisible());
    QVERIFY(!Form2->SpokenContent().contains(QStringLiteral("Opgeslagen")));
}

void StoredForecastTest::notForOtherFailures_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a refused key") << int(Failure::RefusedKey);
    QTest::newRow("an unknown place") << int(Failure::UnknownPlace);
    QTest::newRow("an answer that is no forecast") << int(Failure::NotAForecast);
    QTest::newRow("a place Open-Meteo does not know") << int(Failure::OpenMeteoUnknownPlace);
}

void StoredForecastTest::notForOtherFailures()
{
    // A refused key, an unknown place, an answer that is no forecast: the boxes, and no stored
    // forecast, though one is stored for the place.
    QFETCH(int, kind);
    const auto failure = Failure(kind);
    ForecastFixture fixture;
    const bool openMeteo = asksOpenMeteo(failure);
    if (openMeteo)
        fixture.UseOpenMeteo();
    ForecastStore::Keep({placeOf(failure), openMeteo ? QStringLiteral("open-meteo") : QStringLiteral("auto"),
                         ForecastFixture::servedAt,
                         ShownDocument(ForecastStandIn::ForecastXml(QStringLiteral("Breda"), QDate(2027, 1, 3), 3,
                                                                    QStringLiteral("metric"), QStringLiteral("nl")),
                                       {})});
    fixture.main.Clock = [] { return ForecastFixture::servedAt; };
    fail(fixture, failure);
    fixture.Ask(placeOf(failure));
    QVERIFY(!fixture.boxes.boxes.isEmpty());
    QVERIFY(!Form2->isVisible());
    QVERIFY(!Form2->lblStored->isVisible());
    // (The same stored forecast shows where the service cannot be reached.)
    fixture.service.SetOpenMeteoError(503);
    fixture.service.SetBehaviour(B::ServerError);
    if (failure == Failure::RefusedKey)
        fixture.WriteSettings(fixture.service.Host(), ForecastFixture::apiKey);
    fixture.Ask(placeOf(failure));
    QVERIFY(Form2->isVisible());
    QVERIFY(Form2->lblStored->isVisible());
}

void StoredForecastTest::chosenPlaceStoredByItsNarrowedName()
{
    // A place chosen among places of one name is stored by its narrowed name, which the field
    // offers; the name typed then finds it when the service cannot be reached.
    ForecastFixture fixture;
    fixture.UseOpenMeteo();
    fixture.main.Clock = [] { return ForecastFixture::servedAt; };
    QString rowChosen;
    const DialogDriver previous = SetDialogDriver([&rowChosen](QDialog &dialog) {
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("lstPlaces"));
        list->setCurrentRow(1);
        rowChosen = list->currentItem()->text();
        return int(QDialog::Accepted);
    });
    fixture.Ask(QStringLiteral("Paris"));
    SetDialogDriver(previous);
    QVERIFY2(rowChosen.startsWith(QStringLiteral("Paris (demo), Texas")), qPrintable(rowChosen));
    QCOMPARE(ForecastStore::Places(), QStringList {QStringLiteral("Paris, Texas")});
    const QString caption = Form2->Caption();
    Form2->close();
    fixture.service.SetOpenMeteoError(503);
    fixture.Ask(QStringLiteral("paris"));
    QCOMPARE(fixture.boxes.boxes.size(), 1);
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->Caption(), caption);
    QVERIFY(Form2->lblStored->isVisible());
}

void StoredForecastTest::fieldOffersEarlierPlaces()
{
    // The field starts empty and offers the places of the stored forecasts, the latest first:
    // typing filters them, Down opens the list, Enter takes one.
    ForecastFixture fixture;
    fixture.main.Clock = [] { return ForecastFixture::servedAt; };
    fixture.Ask(QStringLiteral("Breda"));
    fixture.main.Clock = [] { return ForecastFixture::servedAt.addSecs(60); };
    fixture.Ask(QStringLiteral("Utrecht"));
    fixture.main.Clock = [] { return ForecastFixture::servedAt.addSecs(120); };
    fixture.Ask(QStringLiteral("Bergen"));
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));

    TForm1 later; // the next run
    QVERIFY(later.edtwCity->text().isEmpty());
    QCompleter *offered = later.edtwCity->completer();
    QVERIFY(offered);
    later.Show();
    QVERIFY(QTest::qWaitForWindowActive(&later));
    later.edtwCity->setFocus();
    const auto listed = [offered] {
        QStringList rows;
        for (int i = 0; i < offered->completionCount(); ++i) {
            offered->setCurrentRow(i);
            rows << offered->currentCompletion();
        }
        return rows;
    };
    QTest::keyClick(later.edtwCity, Qt::Key_Down);
    QVERIFY(offered->popup()->isVisible());
    QCOMPARE(listed(), QStringList({"Bergen", "Utrecht", "Breda"}));
    QTest::keyClick(offered->popup(), Qt::Key_Escape);
    QVERIFY(!offered->popup()->isVisible());
    QTest::keyClicks(later.edtwCity, QStringLiteral("b"));
    QVERIFY(offered->popup()->isVisible());
    QCOMPARE(listed(), QStringList({"Bergen", "Breda"}));
    offered->popup()->setCurrentIndex(QModelIndex());
    QTest::keyClick(offered->popup(), Qt::Key_Down);
    QTest::keyClick(offered->popup(), Qt::Key_Down);
    QCOMPARE(offered->popup()->currentIndex().data().toString(), QStringLiteral("Breda"));
    QCOMPARE(later.edtwCity->text(), QStringLiteral("b")); // (a row highlighted is not taken yet)
    QTest::keyClick(offered->popup(), Qt::Key_Return);
    QVERIFY(!offered->popup()->isVisible());
    QCOMPARE(later.edtwCity->text(), QStringLiteral("Breda"));
    // A place typed whole is not offered again: Enter goes to the button.
    later.edtwCity->clear();
    QTest::keyClicks(later.edtwCity, QStringLiteral("utrecht"));
    QVERIFY(!offered->popup()->isVisible());
    // The list is a list to a screen reader, its rows the places.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(offered->popup());
    QCOMPARE(list->role(), QAccessible::List);
}

VELMORA2_TEST_MAIN(StoredForecastTest)
#include "tst_stored_forecast.moc"
