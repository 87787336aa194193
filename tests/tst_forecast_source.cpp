// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// Which forecast a click asks: the daily one, the 3-hour one for a key the daily one refuses,
// or the one the ForecastSource setting names; and the forecast window filled from either.

#include "forecast_fixture.h"
#include "widgets/platform/label.h"

namespace {
const QString daily = QStringLiteral("/data/2.5/forecast/daily");
const QString threeHour = QStringLiteral("/data/2.5/forecast");

// The five texts of each day row, as the forecast window shows them.
QStringList shownRows()
{
    QStringList rows;
    for (const auto &row : {std::array {Form2->lblDay1, Form2->lblwConDay1, Form2->lblwMinTempDay1,
                                        Form2->lblwMaxTempDay1, Form2->lblwWindDay1},
                            std::array {Form2->lblDay2, Form2->lblwConDay2, Form2->lblwMinTempDay2,
                                        Form2->lblwMaxTempDay2, Form2->lblwWindDay2},
                            std::array {Form2->lblDay3, Form2->lblwConDay3, Form2->lblwMinTempDay3,
                                        Form2->lblwMaxTempDay3, Form2->lblwWindDay3}}) {
        QStringList texts;
        for (const TLabel *label : row)
            texts << label->Caption();
        rows << texts.join(u'|');
    }
    return rows;
}
// The program folds the 3-hour steps by the clock's today, so in these tests the stand-in serves
// by the clock too. Forty steps from the next 3-hour mark hold three whole days after today at
// any hour, the rows are checked for their shape only, and ctest runs these tests again on a
// leap day at the place's midnight. (The fold's own dates are tested with a given moment.)
void serveByTheClock(ForecastFixture &fixture)
{
    fixture.service.ServeAt({});
}
} // namespace

class ForecastSourceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freeKeyGetsFoldedForecast();
    void endpoints_data();
    void endpoints();
    void unknownSource();
};

void ForecastSourceTest::freeKeyGetsFoldedForecast()
{
    ForecastFixture fixture;
    fixture.service.SetPlan(ForecastStandIn::Plan::Free);
    serveByTheClock(fixture);
    fixture.Ask(QStringLiteral("Utrecht"));
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    QCOMPARE(fixture.RequestPaths(), QStringList({daily, threeHour}));
    const auto request = fixture.service.Requests().back();
    QCOMPARE(request.params.value(QStringLiteral("q")), QStringLiteral("Utrecht"));
    QVERIFY(!request.params.contains(QStringLiteral("cnt")));
    QVERIFY(request.target.endsWith("&mode=xml&units=metric&lang=nl&APPID=" + ForecastFixture::apiKey.toLatin1()));

    QCOMPARE(Form2->Caption(), QStringLiteral("Het Weer in Utrecht (demo)"));
    const QStringList rows = shownRows();
    for (const QString &row : rows)
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^[a-z]+dag\\|[^|]+\\|-?[0-9.]+\u00A4 C\\|-?[0-9.]+\u00A4 C\\|[0-9.]+ mps$"))
                     .match(row)
                     .hasMatch(),
                 qPrintable(row));
    QVERIFY(Form2->wImageDay1->Picture()->FileName().endsWith(QLatin1String("d.bmp")));
    // Each answer in a file of its own: the refused one empty, the other the service's own steps.
    QStringList files = fixture.TempFiles();
    QCOMPARE(files.size(), 2);
    QByteArray first = readFile(fixture.temp.filePath(files[0]));
    QByteArray second = readFile(fixture.temp.filePath(files[1]));
    if (!first.isEmpty())
        std::swap(first, second);
    QCOMPARE(first, QByteArray());
    QVERIFY(second.contains("<time from=\""));

    // The refusal is remembered for the key: the next click goes straight to the 3-hour forecast.
    fixture.Ask(QStringLiteral("Breda"));
    QCOMPARE(fixture.RequestPaths(), QStringList({daily, threeHour, threeHour}));
    QCOMPARE(Form2->Caption(), QStringLiteral("Het Weer in Breda (demo)"));
    QVERIFY(fixture.boxes.boxes.isEmpty());
}

void ForecastSourceTest::endpoints_data()
{
    QTest::addColumn<QString>("source");
    // The plan travels as an int, which a test column can hold without declaring the enum to the
    // meta-type system; endpoints() casts it back.
    QTest::addColumn<int>("plan");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("warning");
    const int paid = int(ForecastStandIn::Plan::Paid);
    const int free = int(ForecastStandIn::Plan::Free);
    QTest::newRow("paid key: daily only") << "" << paid << "Utrecht" << QStringList {daily} << "";
    // A 404 is about the place and not the key, so the automatic choice must not go on to the
    // 3-hour forecast.
    QTest::newRow("auto, unknown place: no fallback")
        << "auto" << paid << "1234" << QStringList {daily} << "404 Not Found: city not found";
    // Same key and place as in freeKeyGetsFoldedForecast(), but naming "daily" switches the
    // fallback off, so the refusal reaches the user.
    QTest::newRow("daily, free key: refused, no fallback")
        << "daily" << free << "Utrecht" << QStringList {daily} << "free keys are refused there";
    QTest::newRow("3hour, paid key") << "3hour" << paid << "Utrecht" << QStringList {threeHour} << "";
    QTest::newRow("3hour, unknown place")
        << "3hour" << free << "1234" << QStringList {threeHour} << "404 Not Found: city not found";
}

void ForecastSourceTest::endpoints()
{
    QFETCH(QString, source);
    QFETCH(int, plan);
    QFETCH(QString, place);
    QFETCH(QStringList, asked);
    QFETCH(QString, warning);
    ForecastFixture fixture;
    fixture.WriteSettings(fixture.service.Host(), ForecastFixture::apiKey, 0, source);
    fixture.service.SetPlan(ForecastStandIn::Plan(plan));
    serveByTheClock(fixture);
    fixture.Ask(place);
    QCOMPARE(fixture.RequestPaths(), asked);
    const QStringList warnings = fixture.Boxes(QMessageBox::Warning);
    QCOMPARE(warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QVERIFY2(warnings.front().contains(warning), qPrintable(warnings.front()));
    QCOMPARE(Form2->isVisible(), warning.isEmpty());
}

void ForecastSourceTest::unknownSource()
{
    ForecastFixture fixture;
    // "weekly" is none of the four names that the message lists.
    fixture.WriteSettings(fixture.service.Host(), ForecastFixture::apiKey, 0, QStringLiteral("weekly"));
    fixture.Ask(QStringLiteral("Utrecht"));
    QCOMPARE(
        fixture.Boxes(QMessageBox::Critical),
        QStringList {QStringLiteral("The ForecastSource setting in %1 is not one of auto, daily, 3hour and open-meteo.")
                         .arg(ForecastSettings::FileName())});
    // The setting is checked before the network is used: a wrong name costs no request.
    QVERIFY(fixture.service.Requests().isEmpty());
}

VELMORA2_TEST_MAIN(ForecastSourceTest)
#include "tst_forecast_source.moc"
