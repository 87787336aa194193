// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The whole job through the program's own code: a place typed, the button clicked, a real
// HTTP request to the stand-in service on 127.0.0.1, and the forecast window as it is left.

#include "forecast_fixture.h"
#include "widgets/platform/label.h"

namespace {
// Wraps a text in double quotes and puts a backslash before each quote inside it: a"b becomes
// "a\"b". This keeps blanks at either end of a caption visible in a golden file.
QString quoted(const QString &text)
{
    // replace() changes the string it is called on, so it works on a copy and the caller's text
    // stays as it was.
    return u'"' + QString(text).replace(u'"', QLatin1String("\\\"")) + u'"';
}

// What the forecast window shows, a line for its caption and for each day row, and the error
// box the click ended with, in the form of the golden files.
QString windowState(const ForecastFixture &fixture)
{
    const TForm2 &window = fixture.forecast;
    QStringList lines {QStringLiteral("caption: ") + quoted(window.Caption()),
                       QStringLiteral("shown: ") + (window.isVisible() ? QStringLiteral("yes") : QStringLiteral("no"))};
    // The columns stand in the order in which the fields are printed, so reordering them
    // invalidates the golden files. Column 0 is printed apart from the rest because the picture
    // name goes between it and column 1.
    const TLabel *const labels[3][5]
        = {{window.lblDay1, window.lblwConDay1, window.lblwMinTempDay1, window.lblwMaxTempDay1, window.lblwWindDay1},
           {window.lblDay2, window.lblwConDay2, window.lblwMinTempDay2, window.lblwMaxTempDay2, window.lblwWindDay2},
           {window.lblDay3, window.lblwConDay3, window.lblwMinTempDay3, window.lblwMaxTempDay3, window.lblwWindDay3}};
    const TImage *const images[3] = {window.wImageDay1, window.wImageDay2, window.wImageDay3};
    for (int row = 0; row < 3; ++row) {
        // Only the base name is printed, so the golden files do not depend on the folder the
        // pictures lie in. A day without a picture gives "-", which keeps six fields in each row.
        const QString picture = images[row]->Picture()->FileName();
        QStringList fields {quoted(labels[row][0]->Caption()),
                            picture.isEmpty() ? QStringLiteral("-") : QFileInfo(picture).completeBaseName()};
        for (int column = 1; column < 5; ++column)
            fields << quoted(labels[row][column]->Caption());
        lines << QString::number(row + 1) + QStringLiteral(": ") + fields.join(u' ');
    }
    // Only the critical boxes enter the text; the caller has to check warnings itself. Several
    // errors are joined with a bar so that they stay on one line.
    const QStringList errors = fixture.Boxes(QMessageBox::Critical);
    lines << QStringLiteral("error: ") + (errors.isEmpty() ? QStringLiteral("-") : quoted(errors.join(u'|')));
    return lines.join(u'\n') + u'\n';
}
} // namespace

class PresentationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forecastWindowAfterClick_data();
    void forecastWindowAfterClick();
    void picturesAreDrawn();
    void closedWindowShowsAgainWithNewTexts();
    void forecastWindowAtItsPlaceAfterMainWindowMoved();
    void weekdayNames_data();
    void weekdayNames();
};

// The rows come from the folder: a new pair x.xml and x.window.txt becomes a test without a change
// here. Sorting by name keeps the order of the rows the same on each machine.
void PresentationTest::forecastWindowAfterClick_data()
{
    QTest::addColumn<QString>("document");
    const QDir folder(testData(QStringLiteral("presentation")));
    for (const QString &file : folder.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(QFileInfo(file).completeBaseName())) << folder.filePath(file);
}

void PresentationTest::forecastWindowAfterClick()
{
    QFETCH(QString, document);
    ForecastFixture fixture;
    // The answer must be set before Ask, which sends the request.
    fixture.service.ServeDocument(readFile(document));
    // The caption comes from the document, whatever was typed.
    fixture.Ask(QStringLiteral("Amsterdam"));
    // Cuts off the four characters of ".xml": three_days.xml leads to three_days.window.txt beside
    // it.
    const QString golden = document.chopped(4) + QStringLiteral(".window.txt");
    QCOMPARE(windowState(fixture), QString::fromUtf8(readFile(golden)));
    // windowState leaves warnings out, so an unexpected one would otherwise pass unnoticed.
    QVERIFY(fixture.Boxes(QMessageBox::Warning).isEmpty());
}

void PresentationTest::picturesAreDrawn()
{
    ForecastFixture fixture;
    fixture.service.ServeDocument(readFile(testData(QStringLiteral("presentation/three_days.xml"))));
    fixture.Ask(QStringLiteral("Utrecht"));
    // The click has only asked for the window to be shown; this waits until the window system has
    // really exposed it.
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.forecast));
    for (TImage *image : {fixture.forecast.wImageDay1, fixture.forecast.wImageDay2, fixture.forecast.wImageDay3}) {
        // With this size (50, 40) is the middle of the picture. The same point is read in the
        // widget below, which matches only while the label draws the picture at its own size from
        // its top left corner.
        QCOMPARE(image->Picture()->Image().size(), QSize(100, 80));
        const QImage shown = image->grab().toImage();
        QCOMPARE(shown.pixelColor(50, 40), image->Picture()->Image().pixelColor(50, 40));
    }
    // Catches one picture being used for different days; it relies on the first two days of
    // three_days.xml having different symbols.
    QVERIFY(fixture.forecast.wImageDay1->Picture()->Image() != fixture.forecast.wImageDay2->Picture()->Image());
}

void PresentationTest::forecastWindowAtItsPlaceAfterMainWindowMoved()
{
    ForecastFixture fixture;
    fixture.main.Show();
    // Read before the main window moves and before the first click, so it is the position from the
    // form's design.
    const QPoint designed = fixture.forecast.pos();
    QCOMPARE(designed, QPoint(760, 312));
    // The move is large in both directions, so a forecast window placed relative to the main one
    // would end up visibly elsewhere than at (760, 312).
    fixture.main.move(fixture.main.pos() + QPoint(-250, 180));
    fixture.Ask(QStringLiteral("Zwolle"));
    QVERIFY(fixture.forecast.isVisible());
    QCOMPARE(fixture.forecast.pos(), designed);
}

void PresentationTest::closedWindowShowsAgainWithNewTexts()
{
    ForecastFixture fixture;
    fixture.Ask(QStringLiteral("Zwolle"));
    QVERIFY(fixture.forecast.isVisible());
    QCOMPARE(fixture.forecast.Caption(), QStringLiteral("Het Weer in Zwolle (demo)"));
    // A copy of the text is needed, because the second answer overwrites this label.
    const QString zwolle = fixture.forecast.lblwMinTempDay1->Caption();
    // close() returns true only if the window accepted it. The same window object is used again by
    // the second click.
    QVERIFY(fixture.forecast.close());
    QVERIFY(!fixture.forecast.isVisible());

    fixture.Ask(QStringLiteral("Maastricht"));
    QVERIFY(fixture.forecast.isVisible());
    QCOMPARE(fixture.forecast.Caption(), QStringLiteral("Het Weer in Maastricht (demo)"));
    QVERIFY(fixture.forecast.lblwMinTempDay1->Caption() != zwolle);
    QVERIFY(fixture.boxes.boxes.isEmpty());
}

// The name column holds either the weekday or the error text, without its last character, for a
// date that is refused.
void PresentationTest::weekdayNames_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("name");
    QTest::newRow("Tuesday") << "2016-09-20"
                             << "dinsdag";
    QTest::newRow("Sunday") << "2016-09-18"
                            << "zondag";
    QTest::newRow("Saturday") << "2016-09-24"
                              << "zaterdag";
    QTest::newRow("leap day") << "2024-02-29"
                              << "donderdag";
    // The date is read by position: year from characters 0 to 3, month from 5 and 6, day from 8
    // and 9. What stands between or after them has no influence.
    QTest::newRow("separators are not read") << "2016/09/22xx"
                                             << "donderdag";
    QTest::newRow("a time after the date is ignored") << "2016-09-23T12:00:00"
                                                      << "vrijdag";
    QTest::newRow("no such day") << "2015-02-29"
                                 << "'29-02-2015' is not a valid date";
    // Three empty pieces joined by two hyphens give '--'.
    QTest::newRow("empty") << ""
                           << "'--' is not a valid date";
    // Position 5 and 6 hold "9-" and nothing stands at position 8, so day, month and year join to
    // "" + "-" + "9-" + "-" + "2016".
    QTest::newRow("too short") << "2016-9-2"
                               << "'-9--2016' is not a valid date";
    QTest::newRow("letters") << "abcd-ef-gh"
                             << "'gh-ef-abcd' is not a valid date";
}

void PresentationTest::weekdayNames()
{
    QFETCH(QString, day);
    QFETCH(QString, name);
    ForecastFixture fixture;
    // The smallest document that still has a day to show: one time element with a symbol, and no
    // temperatures or wind.
    fixture.service.ServeDocument("<weatherdata><forecast><time day=\"" + day.toUtf8()
                                  + "\"><symbol number=\"800\" var=\"01d\"/></time></forecast></weatherdata>");
    fixture.Ask(QStringLiteral("Utrecht"));
    const QStringList errors = fixture.Boxes(QMessageBox::Critical);
    const QString shown = fixture.forecast.lblDay1->Caption();
    // A label that still has its initial caption "lblDay1" means that no weekday was set, and then
    // the first error box is compared instead. chopped(1) drops the last character of the box
    // text, which the rows leave out.
    QCOMPARE(shown != QLatin1String("lblDay1") ? shown : errors.value(0).chopped(1), name);
}

VELMORA2_TEST_MAIN(PresentationTest)
#include "tst_presentation.moc"
