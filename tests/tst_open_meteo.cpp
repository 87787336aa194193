// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// A forecast without a key: Open-Meteo's answers turned into the daily document, and the click
// that chooses "Zonder sleutel" and asks Open-Meteo through the stand-in.

#include "core/open_meteo.h"
#include "core/platform/interface.h"
#include "core/platform/xml_node.h"
#include "forecast_fixture.h"
#include "key_dialog.h"
#include "widgets/platform/label.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QPushButton>

#include <cstdlib>
#include <ctime>

namespace {
// Coordinates are held as text, so the digits in the document can be compared with what was given.
// The last three fields of the place (admin1, country, featureCode) are left unset here.
const FoundPlace utrecht {QStringLiteral("Utrecht"), QStringLiteral("NL"), QStringLiteral("52.09083"),
                          QStringLiteral("5.12222")};

// An answer of Open-Meteo's daily forecast with the given lists (JSON texts).
QByteArray forecastAnswer(const QString &time, const QString &code, const QString &lowest, const QString &highest,
                          const QString &wind)
{
    // All five texts go into one arg() call, which replaces %1 to %5 in a single pass, so a
    // percent sign inside a list would not be taken for a placeholder. The texts are pasted in
    // unchecked: that is how the tests put nulls, quoted numbers or an object where a list
    // belongs. placesOffsetKept() looks for the exact text "utc_offset_seconds":3600, so that
    // member must keep this spelling.
    return QStringLiteral(R"({"latitude":52.1,"longitude":5.12,"utc_offset_seconds":3600,"timezone":"Europe/Amsterdam",
"daily_units":{"time":"iso8601"},"daily":{"time":%1,"weather_code":%2,"temperature_2m_min":%3,
"temperature_2m_max":%4,"wind_speed_10m_max":%5}})")
        .arg(time, code, lowest, highest, wind)
        .toUtf8();
}

// Three consecutive dates in ISO form; lists that go with them need three entries as well, unless
// a test is about unequal lengths.
const QString threeDays = QStringLiteral(R"(["2026-12-15","2026-12-16","2026-12-17"])");

// Only the codes vary. The fixed numbers mix whole numbers, decimals and a negative one, so a
// reader that rounds or reformats them shows up in the summary.
QByteArray threeDayAnswer(const QString &codes)
{
    return forecastAnswer(threeDays, codes, QStringLiteral("[2.0,-0.5,3]"), QStringLiteral("[7.4,9.2,8]"),
                          QStringLiteral("[4.6,7.9,6.25]"));
}

// Each day of the document as "date number name var min max mps", or the raised message.
QString summary(const QByteArray &answer, const FoundPlace &place = utrecht)
{
    // A raised error becomes the result text, so one "days" column can hold either the expected
    // days or the expected message.
    return resultOf([&] {
        TXMLDocument document;
        // The answer is read back through the XML classes instead of being compared byte by byte,
        // so these tests depend on elements and attributes and not on the document's layout.
        document.LoadFromXML(OpenMeteoToDaily(answer, place));
        const Ref<IXMLNode> forecast = document.DocumentElement()->ChildNodes()->Nodes(QStringLiteral("forecast"));
        QStringList days;
        for (int i = 0; i < forecast->ChildNodes()->Count(); ++i) {
            const Ref<IXMLNode> time = forecast->ChildNodes()->Nodes(i);
            // Reads one attribute of a child of the current time element. It captures that element
            // by reference, so it is only valid within this turn of the loop.
            const auto attribute = [&time](const char *child, const char *name) {
                return time->ChildNodes()
                    ->Nodes(QString::fromLatin1(child))
                    ->GetAttribute(QString::fromLatin1(name))
                    .ToText();
            };
            // One day becomes seven fields with a blank between them, for example "2026-12-15 804
            // bewolkt 04d 2.0 7.4 4.6". The name may itself hold blanks, so the text is meant for
            // comparing and not for splitting up again.
            days << QStringList {time->GetAttribute(QStringLiteral("day")).ToText(),
                                 attribute("symbol", "number"),
                                 attribute("symbol", "name"),
                                 attribute("symbol", "var"),
                                 attribute("temperature", "min"),
                                 attribute("temperature", "max"),
                                 attribute("windSpeed", "mps")}
                        .join(u' ');
        }
        return days.join(QStringLiteral(" | "));
    });
}

// Works the key dialog: presses "Zonder sleutel".
class WithoutKey
{
public:
    // The driver stays in force for as long as this object lives, so it has to be created before
    // the click that opens the dialog.
    WithoutKey()
    {
        // The driver that was in place is kept so that the destructor can put it back. The lambda
        // holds this object's address, which is why copying is deleted below.
        previous_ = SetDialogDriver([this](QDialog &dialog) {
            // Any other dialog gives a null pointer here and is answered as rejected, without
            // being counted in asked.
            auto *keyDialog = qobject_cast<TKeyDialog *>(&dialog);
            if (!keyDialog)
                return int(QDialog::Rejected);
            ++asked;
            // The text is copied before the button is clicked, while the dialog is still as the
            // user would see it.
            explanation = childNamed<QLabel>(keyDialog, "lblExplanation")->text();
            childNamed<QPushButton>(keyDialog, "btnWithoutKey")->click();
            // The click has already run its handlers when this line is reached, so the dialog's
            // own result is passed on instead of a fixed one.
            return dialog.result();
        });
    }
    // Puts the earlier driver back; without this a later dialog would call a lambda whose object
    // is gone.
    ~WithoutKey() { SetDialogDriver(std::move(previous_)); }
    WithoutKey(const WithoutKey &) = delete;
    WithoutKey &operator=(const WithoutKey &) = delete;

    // Counts key dialogs only, so a test can show that a second click no longer asks.
    int asked = 0;
    QString explanation;

private:
    DialogDriver previous_;
};

// Settings that send Open-Meteo's requests, and the forecast service's, to the stand-in.
QByteArray standInSettings(const ForecastFixture &fixture, const QByteArray &more)
{
    const QByteArray host = fixture.service.Host().toLatin1();
    // The extra lines come last and so fall under [General], unless they open a section of their
    // own as withoutKeyFromTheDialog() does with [Other]. The leading comment line gives that test
    // something that must survive when the program rewrites the file.
    return "; mine\n[General]\nForecastHost=" + host + "\nGeocodingHost=" + host + "\nOpenMeteoHost=" + host + "\n"
        + more;
}
} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for each row of the
// slot with the same name plus _data. Tests that click through the program build their own
// ForecastFixture in the body, so each row starts with a new one and its own settings file
// content.
class OpenMeteoTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCode_data();
    void everyCode();
    void days_data();
    void days();
    void sameInEveryZoneAndLocale();
    void placesOffsetKept_data();
    void placesOffsetKept();
    void placeSearch_data();
    void placeSearch();
    void narrowedPlaces_data();
    void narrowedPlaces();
    void numbersShownAsWritten();
    void withoutKeyFromTheDialog();
    void keyInTheFileIsNeverSent();
    void keyInThePlaceIsNeverSent_data();
    void keyInThePlaceIsNeverSent();
    void failures_data();
    void failures();
    void creditOnlyForOpenMeteo();
    void creditOpensOnFirstEnter();
};

// Takes the addresses the program asks the desktop to open, in place of the browser.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // Qt calls the slot by its name, so "open" must remain a slot that takes a QUrl. Only https
    // addresses are caught; another scheme would still go to the desktop.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // The handler is registered for the whole process and points to this object, so it has to be
    // removed before the object is gone.
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    // Kept in the order of opening and with duplicates, so a link that opens twice is noticed.
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

// The condition column holds number, name and var as summary() prints them; an empty text means
// that a day with this code is left out of the document.
void OpenMeteoTest::everyCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("condition");
    const struct
    {
        int code;
        const char *condition;
    } table[] = {
        {0, "800 onbewolkt 01d"},
        {1, "801 licht bewolkt 02d"},
        {2, "802 half bewolkt 03d"},
        {3, "804 bewolkt 04d"},
        {45, "741 mist 50d"},
        {48, "741 mist met rijp 50d"},
        {51, "300 lichte motregen 09d"},
        {53, "301 motregen 09d"},
        {55, "302 zware motregen 09d"},
        {56, "511 lichte ijzel 13d"},
        {57, "511 ijzel 13d"},
        {61, "500 lichte regen 10d"},
        {63, "501 matige regen 10d"},
        {65, "502 zware regen 10d"},
        {66, "511 lichte ijzel 13d"},
        {67, "511 zware ijzel 13d"},
        {71, "600 lichte sneeuw 13d"},
        {73, "601 sneeuw 13d"},
        {75, "602 zware sneeuw 13d"},
        {77, "600 korrelsneeuw 13d"},
        {80, "520 lichte buien 09d"},
        {81, "521 buien 09d"},
        {82, "522 zware buien 09d"},
        {85, "620 lichte sneeuwbuien 13d"},
        {86, "622 zware sneeuwbuien 13d"},
        {95, "211 onweer 11d"},
        {96, "212 onweer met hagel 11d"},
        {99, "212 zwaar onweer met hagel 11d"},
        // Not listed: by the tens, 4 to 9 with the forties; 10 to 39 have no condition.
        {4, "741 mist 50d"},
        {9, "741 mist 50d"},
        {40, "741 mist 50d"},
        {50, "301 motregen 09d"},
        {64, "501 regen 10d"},
        {79, "601 sneeuw 13d"},
        {84, "521 buien 09d"},
        {98, "211 onweer 11d"},
        {10, ""},
        {39, ""},
        {100, ""},
        {-1, ""},
    };
    // The row name carries the code, so a failure shows which one went wrong.
    for (const auto &row : table)
        QTest::addRow("code %d", row.code) << row.code << QString::fromUtf8(row.condition);
}

// Puts each code through a two-day answer. With code 61 the result is "2026-12-15 500 lichte regen
// 10d 1 3 5 | 2026-12-16 800 onbewolkt 01d 2 4 6"; with code 10 only the second part is left. An
// answer with just the one day could not show this, since a document without days is an error.
void OpenMeteoTest::everyCode()
{
    QFETCH(int, code);
    QFETCH(QString, condition);
    // The first day has the code; the second, always clear, shows that the first was dropped.
    const QString days
        = summary(forecastAnswer(QStringLiteral(R"(["2026-12-15","2026-12-16"])"), QStringLiteral("[%1,0]").arg(code),
                                 QStringLiteral("[1,2]"), QStringLiteral("[3,4]"), QStringLiteral("[5,6]")));
    // The second day's numbers 2, 4 and 6 differ from the first day's 1, 3 and 5, so values taken
    // from the wrong position in a list would show.
    const QString clear = QStringLiteral("2026-12-16 800 onbewolkt 01d 2 4 6");
    // The plus binds tighter than the question mark: the clear day is appended only in the second
    // branch, and the first branch is the clear day alone.
    QCOMPARE(days, condition.isEmpty() ? clear : QStringLiteral("2026-12-15 %1 1 3 5 | ").arg(condition) + clear);
}

// The rows fall into three groups: days that are kept with their numbers, days that are dropped
// one by one while the rest stay, and answers that raise a message as a whole.
void OpenMeteoTest::days_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("days");
    // The numbers appear as the answer wrote them: 2.0 keeps its zero and 3 gains none.
    const QString all
        = QStringLiteral("2026-12-15 804 bewolkt 04d 2.0 7.4 4.6 | 2026-12-16 500 lichte regen 10d -0.5 9.2 "
                         "7.9 | 2026-12-17 800 onbewolkt 01d 3 8 6.25");
    QTest::newRow("three days: integers, decimals, negative numbers")
        << threeDayAnswer(QStringLiteral("[3,61,0]")) << all;
    // A null is no code at all and must not be read as 0, which would turn the day into
    // "onbewolkt".
    const QString null = QStringLiteral("[null,2,3]");
    QTest::newRow("null code") << forecastAnswer(threeDays, null, QStringLiteral("[1,2,3]"), QStringLiteral("[1,2,3]"),
                                                 QStringLiteral("[1,2,3]"))
                               << "2026-12-16 802 half bewolkt 03d 2 2 2 | 2026-12-17 804 bewolkt 04d 3 3 3";
    // The null stands in the middle of one list at a time. In all three rows the whole of
    // 2026-12-16 disappears, and the third day keeps its own 3 3 3 instead of moving up to the
    // second day's values.
    for (const char *list : {"lowest", "highest", "wind"}) {
        const QString ok = QStringLiteral("[1,2,3]");
        const QString middle = QStringLiteral("[1,null,3]");
        // Wind has no flag of its own: it gets the null when neither of these two is true.
        const bool lowest = qstrcmp(list, "lowest") == 0, highest = qstrcmp(list, "highest") == 0;
        QTest::addRow("null %s", list) << forecastAnswer(threeDays, QStringLiteral("[0,0,0]"), lowest ? middle : ok,
                                                         highest ? middle : ok, !lowest && !highest ? middle : ok)
                                       << "2026-12-15 800 onbewolkt 01d 1 1 1 | 2026-12-17 800 onbewolkt 01d 3 3 3";
    }
    // The quoted "1" is not accepted as a number, so the first day drops out although its text
    // could be converted.
    QTest::newRow("a number as text") << forecastAnswer(
        threeDays, QStringLiteral("[0,0,0]"), QStringLiteral(R"(["1",2,3])"), QStringLiteral("[1,2,3]"),
        QStringLiteral("[1,2,3]")) << "2026-12-16 800 onbewolkt 01d 2 2 2 | 2026-12-17 800 onbewolkt 01d 3 3 3";
    // One entry is a text that is no date and the other is a number. Both cost only their own day
    // and do not make the list unusable.
    QTest::newRow("not a date") << forecastAnswer(QStringLiteral(R"(["2026-12-15","morgen",17])"),
                                                  QStringLiteral("[0,0,0]"), QStringLiteral("[1,2,3]"),
                                                  QStringLiteral("[1,2,3]"), QStringLiteral("[1,2,3]"))
                                << "2026-12-15 800 onbewolkt 01d 1 1 1";
    QTest::newRow("five days: the first three kept")
        << forecastAnswer(QStringLiteral(R"(["2026-12-15","2026-12-16","2026-12-17","2026-12-18","2026-12-19"])"),
                          QStringLiteral("[0,1,2,3,45]"), QStringLiteral("[1,2,3,4,5]"), QStringLiteral("[1,2,3,4,5]"),
                          QStringLiteral("[1,2,3,4,5]"))
        << "2026-12-15 800 onbewolkt 01d 1 1 1 | 2026-12-16 801 licht bewolkt 02d 2 2 2 | 2026-12-17 802 half "
           "bewolkt 03d 3 3 3";
    // Answers in the real service's shape (fixed decimals per unit, its member order, nulls).
    QTest::newRow("numbers as written") << readFile(QStringLiteral(VELMORA2_TEST_DATA "/open_meteo_numbers.json"))
                                        << "2026-12-15 500 lichte regen 10d -0.0 28.0 4.80 | 2026-12-16 804 bewolkt "
                                           "04d 11 12.5 6.00 | 2026-12-17 800 onbewolkt 01d -3.4 0.0 0.25";
    // The day with a null is replaced by a later one: the 16th is missing and the 18th follows the
    // 17th, so the document still has three days.
    QTest::newRow("a null on day two") << readFile(QStringLiteral(VELMORA2_TEST_DATA "/open_meteo_null_day2.json"))
                                       << "2026-12-15 804 bewolkt 04d 2.0 7.4 4.60 | 2026-12-17 800 onbewolkt 01d "
                                          "3.9 8.0 6.20 | 2026-12-18 801 licht bewolkt 02d 1.2 6.1 3.05";
    // The limit of three counts usable days, not positions. The codes at positions 0 and 3 are
    // null, so positions 1, 2 and 4 are kept, and the last of them is the 19th.
    QTest::newRow("five days, three whole")
        << forecastAnswer(QStringLiteral(R"(["2026-12-15","2026-12-16","2026-12-17","2026-12-18","2026-12-19"])"),
                          QStringLiteral("[null,1,2,null,45]"), QStringLiteral("[1.0,2.0,3.0,4.0,5.0]"),
                          QStringLiteral("[1.0,2.0,3.0,4.0,5.0]"), QStringLiteral("[1.00,2.00,3.00,4.00,5.00]"))
        << "2026-12-16 801 licht bewolkt 02d 2.0 2.0 2.00 | 2026-12-17 802 half bewolkt 03d 3.0 3.0 3.00 | "
           "2026-12-19 741 mist 50d 5.0 5.0 5.00";
    // The code has to be written as a whole number: 61.0 is refused although its value equals 61,
    // and only the third day is left.
    QTest::newRow("codes with decimals are no condition")
        << forecastAnswer(threeDays, QStringLiteral("[61.0,61.5,61]"), QStringLiteral("[1,2,3]"),
                          QStringLiteral("[1,2,3]"), QStringLiteral("[1,2,3]"))
        << "2026-12-17 500 lichte regen 10d 3 3 3";
    // The first entry has a fullwidth year and the second is in Arabic-Indic digits. Unicode
    // counts both as decimal digits, so a check with QChar::isDigit() would let them through; only
    // ASCII digits may count here.
    QTest::newRow("dates in other digits are no date")
        << forecastAnswer(QStringLiteral(R"(["２０２６-12-15","٢٠٢٦-١٢-١٦","2026-12-17"])"), QStringLiteral("[0,0,0]"),
                          QStringLiteral("[1,2,3]"), QStringLiteral("[1,2,3]"), QStringLiteral("[1,2,3]"))
        << "2026-12-17 800 onbewolkt 01d 3 3 3";
    // Two codes are null, and 12 lies in the range 10 to 39 that has no condition. With no day
    // left an error is raised instead of an empty document being returned.
    QTest::newRow("no usable day") << forecastAnswer(
        threeDays, QStringLiteral("[null,null,12]"), QStringLiteral("[1,2,3]"), QStringLiteral("[1,2,3]"),
        QStringLiteral("[1,2,3]")) << "The forecast service's answer holds no forecast days";
    QTest::newRow("no days at all") << forecastAnswer(QStringLiteral("[]"), QStringLiteral("[]"), QStringLiteral("[]"),
                                                      QStringLiteral("[]"), QStringLiteral("[]"))
                                    << "The forecast service's answer holds no forecast days";
    // The list of codes has two entries against three dates. Nothing tells which day lacks its
    // code, so the whole answer is refused and no day is kept.
    QTest::newRow("lists of unequal length")
        << forecastAnswer(threeDays, QStringLiteral("[0,0]"), QStringLiteral("[1,2,3]"), QStringLiteral("[1,2,3]"),
                          QStringLiteral("[1,2,3]"))
        << "Open-Meteo's answer is not a forecast: its daily lists are not all of one length";
    QTest::newRow("a list that is not a list")
        << forecastAnswer(threeDays, QStringLiteral("[0,0,0]"), QStringLiteral("{}"), QStringLiteral("[1,2,3]"),
                          QStringLiteral("[1,2,3]"))
        << "Open-Meteo's answer is not a forecast: its daily temperature_2m_min is not a list";
    QTest::newRow("no daily") << QByteArray(R"({"latitude":52.1})")
                              << "Open-Meteo's answer is not a forecast: it has no daily forecast";
    QTest::newRow("not JSON") << QByteArray("<html>Bad gateway</html>")
                              << "Open-Meteo's answer is not a forecast: it is not JSON (Invalid value at byte 0)";
    // A parser that calls itself for each bracket could run out of stack on 100000 of them; the
    // expected message shows that reading stops just past 64 levels.
    QTest::newRow("nested without end") << QByteArray(100000, '[')
                                        << "Open-Meteo's answer is not a forecast: it is not JSON (Nested deeper "
                                           "than 64 levels at byte 65)";
    // This is valid JSON, so it passes the parser and is refused by the check on the outermost
    // value.
    QTest::newRow("a JSON list") << QByteArray("[1,2]")
                                 << "Open-Meteo's answer is not a forecast: it is not a JSON object";
}

void OpenMeteoTest::days()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, days);
    QCOMPARE(summary(answer), days);
}

// The document must be the same bytes whatever the zone and locale of the computer. A date moved
// by the local offset, or a number formatted with a decimal comma, would change it.
void OpenMeteoTest::sameInEveryZoneAndLocale()
{
    // The name has a letter outside ASCII, curly quotes, an ampersand and angle brackets, to test
    // both encoding and XML escaping. The country code is empty on purpose.
    const FoundPlace zürich {QStringLiteral("Zürich ‘Stadt’ & <Kreis>"), QString(), QStringLiteral("47.36667"),
                             QStringLiteral("8.55")};
    const QByteArray answer = threeDayAnswer(QStringLiteral("[3,61,0]"));
    // Made in the zone and locale the test starts with, and used as the reference for the six
    // combinations below.
    const QByteArray first = OpenMeteoToDaily(answer, zürich);
    QVERIFY(first.contains("<name>Zürich ‘Stadt’ &amp; &lt;Kreis&gt;</name>"));
    // With no country code the element is left out altogether, not written empty.
    QVERIFY(!first.contains("<country>"));
    QVERIFY(first.contains(R"(<location latitude="47.36667" longitude="8.55"/>)"));
    QVERIFY(first.contains("Open-Meteo"));
    const QByteArray zone = qgetenv("TZ");
    // Two zones on opposite sides of UTC: a date that slips to the day before or the day after
    // would show in one of them.
    for (const char *tz : {"Pacific/Auckland", "America/New_York"}) {
        // Dutch writes a decimal comma and Arabic for Egypt can use other digits, so a number
        // formatted by the default locale would not match the reference.
        for (const char *locale : {"nl_NL", "ar_EG", "C"}) {
            qputenv("TZ", tz);
            // The C library keeps the zone it has read, so the changed variable has to be
            // announced with tzset().
            tzset();
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            QCOMPARE(OpenMeteoToDaily(answer, zürich), first);
        }
    }
    // Zone and default locale belong to the whole process; the loop's last values must not reach
    // the tests that follow.
    qputenv("TZ", zone);
    tzset();
    QLocale::setDefault(QLocale::c());
}

// The offset is JSON text to be put into the answer, and an empty one stands for leaving the
// member out. An empty "written" means that the document must have no timezone element.
void OpenMeteoTest::placesOffsetKept_data()
{
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("east of UTC") << "3600" << QByteArray("<timezone>3600</timezone>");
    QTest::newRow("west of UTC") << "-18000" << QByteArray("<timezone>-18000</timezone>");
    QTest::newRow("none given") << "" << QByteArray();
    QTest::newRow("not a whole number") << "3600.5" << QByteArray();
    // The value is a whole number, but not written as plain digits, and so it is left out just
    // like 3600.5.
    QTest::newRow("an exponent") << "1e9" << QByteArray();
    QTest::newRow("a text") << "\"3600\"" << QByteArray();
}

void OpenMeteoTest::placesOffsetKept()
{
    // The place's offset from UTC goes into the document as the forecast service writes it,
    // where the answer gives it as whole seconds: a stored forecast's days are the place's own.
    QFETCH(QString, offset);
    QFETCH(QByteArray, written);
    QByteArray answer = threeDayAnswer(QStringLiteral("[3,61,0]"));
    // Swaps the member that forecastAnswer() wrote, including its comma, so the JSON stays valid
    // when the member is removed. For "-18000" the answer then holds "utc_offset_seconds":-18000,
    // in its place.
    answer.replace("\"utc_offset_seconds\":3600,",
                   offset.isEmpty() ? QByteArray() : "\"utc_offset_seconds\":" + offset.toUtf8() + ',');
    const QByteArray document = OpenMeteoToDaily(answer, utrecht);
    // Checks both ways: the element is there when an offset is expected, and absent when the
    // offset is missing or unusable.
    QCOMPARE(document.contains("<timezone>"), !written.isEmpty());
    // The element's place counts too: directly after the country and directly before the location.
    if (!written.isEmpty())
        QVERIFY2(document.contains("</country>" + written + "<location "), document.constData());
}

// The found column lists name, country code, latitude, longitude, admin1, country and feature code
// with blanks between them. An empty field in the middle leaves two blanks, as in "Other  1 2",
// which has no country code.
void OpenMeteoTest::placeSearch_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("found");
    QTest::newRow("found") << QByteArray(R"({"results":[{"id":2745912,"name":"Utrecht","latitude":52.09083,
"longitude":5.12222,"country_code":"NL","timezone":"Europe/Amsterdam"},{"name":"Other","latitude":1,"longitude":2}]})")
                           << "Utrecht NL 52.09083 5.12222 | Other  1 2";
    QTest::newRow("areas and kinds, as the real answer gives them")
        << QByteArray(R"({"results":[{"id":2988507,"name":"Parijs","latitude":48.85341,"longitude":2.3488,
"elevation":42.0,"feature_code":"PPLC","country_code":"FR","admin1_id":3012874,"timezone":"Europe/Paris",
"population":2138551,"country_id":3017382,"country":"Frankrijk","admin1":"Île-de-France"}]})")
        << "Parijs FR 48.85341 2.3488 Île-de-France Frankrijk PPLC";
    // The second result has no coordinates and is skipped without an error. The third is kept, but
    // its admin1 is a number instead of a text and is read as empty.
    QTest::newRow("a later result without coordinates left out")
        << QByteArray(R"({"results":[{"name":"Utrecht","latitude":52,"longitude":5},{"name":"Utrecht"},
{"name":"Utrecht","latitude":-27.6,"longitude":30.3,"admin1":7}]})")
        << "Utrecht  52 5 | Utrecht  -27.6 30.3";
    QTest::newRow("no country, whole numbers")
        << QByteArray(R"({"results":[{"name":"Nergens","latitude":-1,"longitude":180}]})") << "Nergens  -1 180";
    QTest::newRow("coordinates as written, not rounded or shortened")
        << QByteArray(R"({"results":[{"name":"Utrecht","latitude":52.10000,"longitude":5.122224999}]})")
        << "Utrecht  52.10000 5.122224999";
    // The digits are kept and only the point moves: 5.209083E1 becomes 52.09083 and 1e-5 becomes
    // 0.00001.
    QTest::newRow("coordinates with an exponent, in plain notation")
        << QByteArray(R"({"results":[{"name":"Utrecht","latitude":5.209083E1,"longitude":1e-5}]})")
        << "Utrecht  52.09083 0.00001";
    // An answer without the results member means that nothing was found. It is not an error, in
    // contrast to results of the wrong type below.
    QTest::newRow("no results") << QByteArray(R"({"generationtime_ms":0.8356571})") << "(none)";
    QTest::newRow("empty results") << QByteArray(R"({"results":[]})") << "(none)";
    QTest::newRow("results not a list") << QByteArray(R"({"results":{}})")
                                        << "Open-Meteo's place search answer is not usable: its results are not a list";
    // The first result decides: when it is unusable the whole answer is refused, while a later
    // unusable one is merely skipped.
    QTest::newRow("coordinates as text")
        << QByteArray(R"({"results":[{"name":"Utrecht","latitude":"52","longitude":"5"}]})")
        << "Open-Meteo's place search answer is not usable: its first result has no name, latitude and longitude";
    QTest::newRow("not JSON")
        << QByteArray("Service unavailable")
        << "Open-Meteo's place search answer is not usable: it is not JSON (Invalid value at byte 0)";
    // The text before the broken character takes bytes 0 to 11, so the error is reported at byte
    // 12. The last character is the start of a four-byte UTF-8 sequence of which only two bytes
    // are there.
    QTest::newRow("a character cut short at the end") << QByteArray("{\"results\":\"\xF0\x9F")
                                                      << "Open-Meteo's place search answer is not usable: it is not "
                                                         "JSON (Invalid encoding in string at byte 12)";
    // The length is given because a QByteArray made from the bare literal would end at the zero
    // byte and hold only "{}", which is valid JSON.
    QTest::newRow("not JSON after a zero byte") << QByteArray("{}\0{", 4)
                                                << "Open-Meteo's place search answer is not usable: it is not JSON "
                                                   "(A zero byte at byte 2)";
}

void OpenMeteoTest::placeSearch()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, found);
    QCOMPARE(resultOf([&] {
                 QStringList places;
                 // Trimming removes the blanks that empty fields leave at the end; those in the
                 // middle stay and show which field was empty.
                 for (const FoundPlace &place : ReadPlaceSearch(answer))
                     places << QStringList {place.name,   place.countryCode, place.latitude,   place.longitude,
                                            place.admin1, place.country,     place.featureCode}
                                   .join(u' ')
                                   .trimmed();
                 return places.isEmpty() ? QStringLiteral("(none)") : places.join(QStringLiteral(" | "));
             }),
             found);
}

// The asked column describes the place search request, and latitude the place that the forecast
// request then goes to. An empty latitude means that no forecast may be requested.
void OpenMeteoTest::narrowedPlaces_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("latitude");
    // The stand-in narrows as the real search does: after keeping the best `count` results.
    // Bergen is in Norway (the most people), in Noord-Holland and in Niedersachsen.
    QTest::newRow("best match, of no place by that name") << "Berge"
                                                          << "name=Berge count=10"
                                                          << "60.39299";
    // A part after the comma that is not a country code stays in the name sent, and the count goes
    // from 10 to 100. Since the cut to the best results comes before the narrowing, a small count
    // could lose the place that is meant.
    QTest::newRow("province") << "Bergen, Noord-Holland"
                              << "name=Bergen, Noord-Holland count=100"
                              << "52.66917";
    QTest::newRow("country code") << "Bergen, NL"
                                  << "name=Bergen countryCode=NL count=100"
                                  << "52.66917";
    // The blanks around the comma are dropped and the code is sent in capitals, while the name
    // keeps the small letters that were typed.
    QTest::newRow("country code, blanks and small letters") << "bergen , nl"
                                                            << "name=bergen countryCode=NL count=100"
                                                            << "52.66917";
    // The country's name is not turned into a code: the typed text goes out whole, as it does for
    // a province.
    QTest::newRow("country in Dutch") << "Bergen, Duitsland"
                                      << "name=Bergen, Duitsland count=100"
                                      << "52.80837";
    QTest::newRow("state") << "Paris, Texas"
                           << "name=Paris, Texas count=100"
                           << "33.66094";
    QTest::newRow("nowhere") << "Bergen, Narnia"
                             << "name=Bergen, Narnia count=100"
                             << "";
    QTest::newRow("one letter") << "B"
                                << "name=B count=10"
                                << "";
}

void OpenMeteoTest::narrowedPlaces()
{
    QFETCH(QString, typed);
    QFETCH(QString, asked);
    QFETCH(QString, latitude);
    ForecastFixture fixture;
    writeFile(ForecastSettings::FileName(), standInSettings(fixture, "ForecastSource=open-meteo\n"));
    fixture.Ask(typed);

    const QList<ForecastStandIn::Request> requests = fixture.service.Requests();
    QVERIFY(!requests.isEmpty());
    QStringList search;
    // The fixed order of these names makes the text comparable, and a parameter that was not sent
    // is left out. For "Bergen, NL" this gives "name=Bergen countryCode=NL count=100".
    for (const char *name : {"name", "countryCode", "count"}) {
        const QString key = QString::fromLatin1(name);
        if (requests[0].params.contains(key))
            search << key + u'=' + requests[0].params.value(key);
    }
    QCOMPARE(search.join(u' '), asked);
    if (latitude.isEmpty()) {
        // The message repeats the place as typed, not the form in which it was sent.
        QCOMPARE(fixture.boxes.texts(), QStringList {QStringLiteral("No place named \"%1\" was found.").arg(typed)});
        QCOMPARE(requests.size(), 1);
        return;
    }
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    // One place search and one forecast, so narrowing the results costs no further request.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[1].params.value(QStringLiteral("latitude")), latitude);
}

void OpenMeteoTest::numbersShownAsWritten()
{
    ForecastFixture fixture;
    writeFile(ForecastSettings::FileName(), standInSettings(fixture, "ForecastSource=open-meteo\n"));
    // The same stored answer as in days_data(), this time followed through to the labels of the
    // window.
    fixture.service.ServeDocument(readFile(QStringLiteral(VELMORA2_TEST_DATA "/open_meteo_numbers.json")));
    fixture.Ask(QStringLiteral("Breda"));
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    // The captions hold the character U+00A4 before the C; the escape keeps it recognisable in the
    // expected texts.
    const QString degrees = QStringLiteral("\u00A4 C");
    QCOMPARE(Form2->lblwMinTempDay1->Caption(), QStringLiteral("-0.0") + degrees);
    QCOMPARE(Form2->lblwMaxTempDay1->Caption(), QStringLiteral("28.0") + degrees);
    QCOMPARE(Form2->lblwWindDay1->Caption(), QStringLiteral("4.80 mps"));
    QCOMPARE(Form2->lblwMinTempDay2->Caption(), QStringLiteral("11") + degrees);
    QCOMPARE(Form2->lblwWindDay2->Caption(), QStringLiteral("6.00 mps"));
    // The accessible name is Dutch for a screen reader: a decimal comma and the unit in words. The
    // digits are still those of the answer, so 4.80 becomes "4,80" with its last zero.
    QCOMPARE(QAccessible::queryAccessibleInterface(Form2->lblwWindDay1)->text(QAccessible::Name),
             QStringLiteral("wind 4,80 meter per seconde"));
    QCOMPARE(QAccessible::queryAccessibleInterface(Form2->lblwMinTempDay1)->text(QAccessible::Name),
             QStringLiteral("laagste temperatuur -0,0 graden Celsius"));
}

void OpenMeteoTest::withoutKeyFromTheDialog()
{
    ForecastFixture fixture;
    const QString file = ForecastSettings::FileName();
    // The file already has a key line and a section of its own, so the comparison below can show
    // that saving the choice leaves both as they were.
    const QByteArray before = standInSettings(fixture, "ForecastApiKey=not-a-key\n\n[Other]\nx=1\n");
    writeFile(file, before);
    // Has to stand before the click, as the key dialog opens during Ask(). Being declared after
    // the fixture, it is also destroyed before it.
    WithoutKey dialog;
    fixture.Ask(QStringLiteral("Utrecht, NL"));

    QCOMPARE(dialog.asked, 1);
    QVERIFY(dialog.explanation.contains(
        QLatin1String("Zonder sleutel komt het weerbericht van Open-Meteo (open-meteo.com), "
                      "gratis voor niet-commercieel gebruik.")));
    // The choice is written with the file's other lines kept, the key line untouched.
    QByteArray after = before;
    // The new line is expected directly below the section header; everything else must be equal
    // byte for byte.
    after.replace("[General]\n", "[General]\nForecastSource=open-meteo\n");
    QCOMPARE(readFile(file), after);
    // One request to each host, the place search first, the place as typed; no key anywhere.
    QCOMPARE(fixture.RequestPaths(), QStringList({QStringLiteral("/v1/search"), QStringLiteral("/v1/forecast")}));
    const QList<ForecastStandIn::Request> requests = fixture.service.Requests();
    // "Utrecht, NL" was typed: the part before the comma is sent as the name and the country code
    // as a parameter of its own.
    QCOMPARE(requests[0].params.value(QStringLiteral("name")), QStringLiteral("Utrecht"));
    QCOMPARE(requests[0].params.value(QStringLiteral("countryCode")), QStringLiteral("NL"));
    QCOMPARE(requests[0].params.value(QStringLiteral("language")), QStringLiteral("nl"));
    // Seven days are asked for although the document holds no more than three, which leaves later
    // days to take the place of dropped ones. The unit ms gives metres per second, the unit of the
    // document's mps attribute.
    QVERIFY(requests[1].target.contains("&daily=weather_code,temperature_2m_max,temperature_2m_min,wind_speed_10m_max"
                                        "&wind_speed_unit=ms&timezone=auto&forecast_days=7"));
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    QCOMPARE(Form2->Caption(), QStringLiteral("Het Weer in Utrecht (demo)"));
    QVERIFY(Form2->isVisible());
    // A caption that still starts with the label's own name would mean that the forecast never
    // filled it in.
    for (TLabel *day : {Form2->lblDay1, Form2->lblDay2, Form2->lblDay3})
        QVERIFY(!day->Caption().startsWith(QLatin1String("lblDay")));
    QCOMPARE(fixture.TempFiles().size(), 2);

    // The next click asks straight away.
    fixture.Ask(QStringLiteral("Breda"));
    // The count is still 1: the saved choice is enough for the second click. That click adds two
    // requests, which makes four.
    QCOMPARE(dialog.asked, 1);
    QCOMPARE(fixture.service.Requests().size(), 4);
    QCOMPARE(Form2->Caption(), QStringLiteral("Het Weer in Breda (demo)"));
}

void OpenMeteoTest::keyInTheFileIsNeverSent()
{
    ForecastFixture fixture;
    writeFile(ForecastSettings::FileName(),
              standInSettings(
                  fixture, "ForecastApiKey=" + ForecastFixture::apiKey.toLatin1() + "\nForecastSource=open-meteo\n"));
    fixture.Ask(QStringLiteral("Breda"));
    QCOMPARE(fixture.RequestPaths(), QStringList({QStringLiteral("/v1/search"), QStringLiteral("/v1/forecast")}));
    // Looks for just the first eight characters of the key, so a key that was cut off or split
    // further on is found as well.
    for (const ForecastStandIn::Request &request : fixture.service.Requests())
        QVERIFY2(!request.target.contains(ForecastFixture::apiKey.left(8).toLatin1()), request.target.constData());
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
}

// The written column is the key as it stands in the settings file, and shown is the place as the
// message box may print it.
void OpenMeteoTest::keyInThePlaceIsNeverSent_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    const QString key = ForecastFixture::apiKey;
    QTest::newRow("pasted, Open-Meteo") << "open-meteo" << key << "********" << key;
    // Letter case does not matter when the key is looked for. It is found at the end of the text,
    // so only that part is masked and the name remains readable.
    QTest::newRow("in capitals after a name, Open-Meteo")
        << "open-meteo" << QStringLiteral("Utrecht ") + key.toUpper() << "Utrecht ********" << key;
    // The blank falls after sixteen characters; the two halves are recognised as one key and
    // masked together.
    QTest::newRow("split by blanks, the forecast service")
        << "auto" << key.left(16) + QStringLiteral(" ") + key.mid(16) << "********" << key;
    // Forms masking cannot find in the text: the whole place is masked.
    QString hyphens, dots, fullwidth, accents;
    for (qsizetype i = 0; i < key.size(); ++i) {
        // Adds a hyphen before every eighth character except the first, so "abcdefghij" would
        // become "abcdefgh-ij".
        hyphens += (i > 0 && i % 8 == 0 ? QStringLiteral("-") : QString()) + key[i];
        dots += (i > 0 ? QStringLiteral(".") : QString()) + key[i];
        // The fullwidth forms lie 0xFEE0 above the ASCII characters: "a" is U+0061 and becomes
        // U+FF41.
        fullwidth += QChar(key[i].unicode() + 0xFEE0);
        // U+0301 is a combining accent, so each character of the key is followed by a mark that is
        // drawn on top of it.
        accents += QString(key[i]) + QChar(0x0301);
    }
    QTest::newRow("in groups with hyphens, Open-Meteo") << "open-meteo" << hyphens << "********" << key;
    QTest::newRow("in groups with plus signs, Open-Meteo")
        << "open-meteo" << QString(hyphens).replace(u'-', u'+') << "********" << key;
    QTest::newRow("a dot between characters, Open-Meteo") << "open-meteo" << dots << "********" << key;
    QTest::newRow("fullwidth, Open-Meteo") << "open-meteo" << fullwidth << "********" << key;
    // Here the name in front is masked too, in contrast to the row with capitals above, where the
    // key could be located in the text.
    QTest::newRow("fullwidth after a name, the forecast service")
        << "auto" << QStringLiteral("Utrecht ") + fullwidth << "********" << key;
    QTest::newRow("an accent after each character, Open-Meteo") << "open-meteo" << accents << "********" << key;
    // The other way round: the key in the file is in capitals and the typed one is not, so both
    // sides have to be compared without regard to case.
    QTest::newRow("the file's key in capitals, Open-Meteo") << "open-meteo" << key << "********" << key.toUpper();
}

void OpenMeteoTest::keyInThePlaceIsNeverSent()
{
    // The file holds the key; a place that holds it goes to no service, and the box masks it.
    QFETCH(QString, source);
    QFETCH(QString, place);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    ForecastFixture fixture;
    writeFile(ForecastSettings::FileName(),
              standInSettings(fixture,
                              "ForecastApiKey=" + written.toLatin1() + "\nForecastSource=" + source.toLatin1() + "\n"));
    fixture.Ask(place);
    QCOMPARE(fixture.boxes.texts(),
             QStringList {QStringLiteral("The place \"%1\" holds your key of the forecast service; Velmora 2 does "
                                         "not send it as a place.")
                              .arg(shown)});
    // Not even the place search may be asked, so the check on the key has to come before the first
    // request.
    QVERIFY(fixture.service.Requests().isEmpty());
    QVERIFY(Form2->isHidden());
}

void OpenMeteoTest::failures_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("box");
    const QStringList searchOnly {QStringLiteral("/v1/search")};
    const QStringList both {QStringLiteral("/v1/search"), QStringLiteral("/v1/forecast")};
    QTest::newRow("nothing found") << "12 34" << 0 << QByteArray() << searchOnly
                                   << "No place named \"12 34\" was found.";
    // The box shows the status together with the reason given in the answer, so the user can read
    // that waiting helps.
    QTest::newRow("429")
        << "Breda" << 429 << QByteArray() << searchOnly
        << "429 Too Many Requests: Minutely API request limit exceeded. Please try again in one minute.";
    QTest::newRow("503") << "Breda" << 503 << QByteArray() << searchOnly
                         << "503 Service Unavailable: The service is overloaded";
    // The blanks are valid within a JSON list, so it is the size and not the content that this row
    // is refused for.
    QTest::newRow("an answer of 4 MiB") << "Breda" << 0 << "{\"daily\":{\"time\":[" + QByteArray(4 << 20, ' ') + "]}}"
                                        << both << "The answer is larger than 1 MiB";
    // 21 bytes around the blanks: exactly 1 MiB is read (and is no forecast), a byte more is not.
    QTest::newRow("an answer of exactly 1 MiB")
        << "Breda" << 0 << "{\"daily\":{\"time\":[" + QByteArray((1 << 20) - 21, ' ') + "]}}" << both
        << "Open-Meteo's answer is not a forecast: its daily weather_code is not a list.";
    // One blank more makes 1048577 bytes, and now the size is reported instead of the missing
    // list.
    QTest::newRow("an answer one byte past 1 MiB")
        << "Breda" << 0 << "{\"daily\":{\"time\":[" + QByteArray((1 << 20) - 20, ' ') + "]}}" << both
        << "The answer is larger than 1 MiB";
    QTest::newRow("broken forecast") << "Breda" << 0 << QByteArray(R"({"daily":{"time":["2026-12-15"]}})") << both
                                     << "Open-Meteo's answer is not a forecast: its daily weather_code is not a list.";
}

void OpenMeteoTest::failures()
{
    QFETCH(QString, place);
    QFETCH(int, error);
    QFETCH(QByteArray, served);
    QFETCH(QStringList, paths);
    QFETCH(QString, box);
    ForecastFixture fixture;
    writeFile(ForecastSettings::FileName(), standInSettings(fixture, "ForecastSource=open-meteo\n"));
    fixture.service.SetOpenMeteoError(error);
    if (!served.isEmpty())
        fixture.service.ServeDocument(served);
    fixture.Ask(place);
    QCOMPARE(fixture.boxes.texts(), QStringList {box});
    QCOMPARE(fixture.RequestPaths(), paths);
    // After a failure the forecast window must not appear, neither empty nor half filled.
    QVERIFY(Form2->isHidden());
}

void OpenMeteoTest::creditOnlyForOpenMeteo()
{
    ForecastFixture fixture;
    // Checked before anything is asked, so the credit cannot be visible merely from the start.
    QVERIFY(Form2->lblCredit->isHidden());
    writeFile(ForecastSettings::FileName(), standInSettings(fixture, "ForecastSource=open-meteo\n"));
    fixture.Ask(QStringLiteral("Breda"));
    QVERIFY(Form2->lblCredit->isVisible());
    QCOMPARE(Form2->lblCredit->Caption(), QStringLiteral("Weergegevens: Open-Meteo.com"));
    // Caption() gives the words without markup, while text() holds the rich text with the link in
    // it.
    QVERIFY(Form2->lblCredit->text().contains(QLatin1String("href=\"https://open-meteo.com/\"")));
    QVERIFY(Form2->lblCredit->openExternalLinks());
    QCOMPARE(QAccessible::queryAccessibleInterface(Form2->lblCredit)->role(), QAccessible::Link);
    // Said as a sentence, without its colon, and without its address spelled out.
    QCOMPARE(QAccessible::queryAccessibleInterface(Form2->lblCredit)->text(QAccessible::Name),
             QStringLiteral("Weergegevens van Open-Meteo"));
    QCOMPARE(QAccessible::queryAccessibleInterface(Form2->lblCredit)->text(QAccessible::Description), QString());
    QCOMPARE(Form2->lblCredit->toolTip(), QStringLiteral("https://open-meteo.com/"));
    const QRect credit = Form2->lblCredit->geometry();
    // The label must lie entirely within this rectangle; when it does not, its position and size
    // are printed to show by how much.
    QVERIFY2(
        QRect(0, 0, 295, 399).contains(credit),
        qPrintable(
            QStringLiteral("%1,%2 %3x%4").arg(credit.x()).arg(credit.y()).arg(credit.width()).arg(credit.height())));

    // The same place is asked again with the key in the settings and the window already open. This
    // shows that the credit is taken away again, and not only that it starts out hidden.
    fixture.WriteSettings(fixture.service.Host(), ForecastFixture::apiKey);
    fixture.Ask(QStringLiteral("Breda"));
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    QCOMPARE(Form2->Caption(), QStringLiteral("Het Weer in Breda (demo)"));
    QVERIFY(Form2->lblCredit->isHidden());
}

void OpenMeteoTest::creditOpensOnFirstEnter()
{
    // Tab reaches the credit link, and the first Enter opens it.
    ForecastFixture fixture;
    writeFile(ForecastSettings::FileName(), standInSettings(fixture, "ForecastSource=open-meteo\n"));
    fixture.Ask(QStringLiteral("Breda"));
    // The focus and the key press below are meant for a window that is on screen, so the test
    // waits for it first.
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    // Must exist before the key press, or the address would go to the real browser.
    OpenedUrls opened;
    Form2->lblCredit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Form2->lblCredit, Qt::Key_Return);
    // Comparing the whole list also proves that the link was opened once and not twice.
    QCOMPARE(opened.urls, QList<QUrl> {QUrl(QStringLiteral("https://open-meteo.com/"))});
}

VELMORA2_TEST_MAIN(OpenMeteoTest)
#include "tst_open_meteo.moc"
