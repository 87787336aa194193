// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// Folding the 3-hour forecast into days: which steps make which day, and what each day shows.

#include "core/forecast_fold.h"
#include "core_test_support.h"

#include <QLocale>
#include <QStringList>

#include <pugixml.hpp>

#include <cstdlib>
#include <ctime>

namespace {
// A 3-hour answer: `timezone` as the location gives it, and one step per line
// "from|temperature|number|name|var|mps" (from in UTC; an empty field leaves the attribute out).
QByteArray answer(const QString &timezone, const QStringList &steps)
{
    QString xml = QStringLiteral("<weatherdata><location><name>Zürich</name><timezone>%1</timezone></location>"
                                 "<credit/><meta><calctime>0.1</calctime></meta><sun rise=\"x\" set=\"y\"/><forecast>")
                      .arg(timezone);
    // The leading space is part of the result, so an empty value leaves no trace in the tag, while
    // "1.0" for mps gives a space and then mps="1.0".
    const auto attribute = [](const char *name, const QString &value) {
        return value.isEmpty() ? QString() : QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value);
    };
    for (const QString &step : steps) {
        // Empty parts are kept by split, so the positions hold:
        // "2026-12-16T09:00:00|1||onbekend||1" still has six fields, with f[2] and f[4] empty. A
        // step needs all five bars, because f[5] is read without a check.
        const QStringList f = step.split(u'|');
        const QDateTime from = QDateTime::fromString(f[0], Qt::ISODate);
        // A time that cannot be read is written as both from and to, so the bad text still reaches
        // the fold. left(19) keeps the date and time to the second and drops a trailing Z.
        const QString to = from.isValid() ? from.addSecs(3 * 3600).toString(Qt::ISODate).left(19) : f[0];
        // Wind direction and pressure both carry 1000 plus the step's index, so an expected day
        // tells which step each was taken from: 1005 is the sixth step. The index is that of the
        // first equal line, so the steps of one answer must differ. All nine values go into one
        // arg call, which leaves a percent sign inside a value alone.
        xml += QStringLiteral("<time from=\"%1\" to=\"%2\"><symbol%3%4%5/>"
                              "<windDirection deg=\"%6\" code=\"W\" name=\"West\"/><windSpeed%7 unit=\"m/s\"/>"
                              "<temperature unit=\"celsius\"%8/><pressure value=\"%6\"/><humidity value=\"80\"/>"
                              "<clouds value=\"%9\" all=\"75\"/></time>")
                   .arg(f[0], to, attribute("number", f[2]), attribute("name", f[3]), attribute("var", f[4]),
                        QString::number(1000 + steps.indexOf(step)), attribute("mps", f[5]), attribute("value", f[1]),
                        f[3]);
    }
    return (xml + QStringLiteral("</forecast></weatherdata>")).toUtf8();
}

// Each folded day as "day number name var min..max mps deg pressure".
QString summary(const QByteArray &folded)
{
    pugi::xml_document document;
    // A result that does not parse becomes a text no row expects, so the comparison fails with a
    // readable message.
    if (!document.load_buffer(folded.constData(), size_t(folded.size())))
        return QStringLiteral("(not XML)");
    QStringList days;
    for (const pugi::xml_node time : document.child("weatherdata").child("forecast").children("time")) {
        const pugi::xml_node symbol = time.child("symbol");
        // The first operand must be a QByteArray: a plain const char pointer plus a character
        // would move the pointer instead of joining texts. A missing attribute reads as an empty
        // text but keeps its separator, so a day without wind speed and direction shows three
        // spaces before the pressure.
        days << QString::fromUtf8(QByteArray(time.attribute("day").value()) + ' ' + symbol.attribute("number").value()
                                  + ' ' + symbol.attribute("name").value() + ' ' + symbol.attribute("var").value() + ' '
                                  + time.child("temperature").attribute("min").value() + ".."
                                  + time.child("temperature").attribute("max").value() + ' '
                                  + time.child("windSpeed").attribute("mps").value() + ' '
                                  + time.child("windDirection").attribute("deg").value() + ' '
                                  + time.child("pressure").attribute("value").value());
    }
    return days.join(QStringLiteral("; "));
}

QDateTime utc(const char *text)
{
    // The Z makes the moment UTC whatever zone the machine is set to.
    return QDateTime::fromString(QLatin1String(text) + u'Z', Qt::ISODate);
}

// Used as temperatures, these make each value equal to its step's index, so 5..12 in an expected
// day means that steps 5 to 12 were folded into it.
QStringList numbers(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QString::number(i);
    return texts;
}

// Steps of clear weather with these temperatures, three hours apart from `first`.
QStringList clear(const char *first, const QStringList &temperatures)
{
    QStringList steps;
    QDateTime from = utc(first);
    for (const QString &temperature : temperatures) {
        // The cut removes the Z that a UTC time gets when written, since the answer's times carry
        // no zone. All steps have the same wind speed, so the expected wind direction is that of
        // the day's first step. The picture is the night one, 01n, yet the expected days show 01d.
        steps << from.toString(Qt::ISODate).left(19) + u'|' + temperature + QStringLiteral("|800|helder|01n|1.0");
        from = from.addSecs(3 * 3600);
    }
    return steps;
}
} // namespace

// Qt Test runs fold and notAForecastIsLeftAlone once for each row of the slot with the same name
// plus _data. The moment that counts as now is always passed in, so no expectation depends on the
// clock.
class FoldTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fold_data();
    void fold();
    void sameInEveryZoneAndLocale();
    void notAForecastIsLeftAlone_data();
    void notAForecastIsLeftAlone();
    void keepsLocationAndSun();
};

void FoldTest::fold_data()
{
    // Each row streams its values in the order of these columns, and fold fetches them by name.
    // The last column holds summary's text or, where no day is left, the message expected in its
    // place. The rows agree with a step belonging to the local day of its middle: at +7200 the
    // step from 21:00Z runs from 23:00 to 02:00, middle 00:30, so it counts for the next day.
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("days");

    // Local 08:00 on the 15th: five steps left today, the one from 21:00Z belongs to the 16th.
    QTest::newRow("+7200")
        << "7200" << clear("2026-12-15T06:00:00", {"5", "6", "7", "8", "4", "-1", "2", "3"})
        << utc("2026-12-15T06:00:00")
        << "2026-12-15 800 helder 01d 4..8 1.0 1000 1001; 2026-12-16 800 helder 01d -1..3 1.0 1005 1007";
    // Local 09:00 on the 15th: the steps up to 03:00Z on the 16th are still the 15th there.
    QTest::newRow("-18000")
        << "-18000" << clear("2026-12-15T12:00:00", {"5", "6", "7", "8", "4", "-1", "2", "3"})
        << utc("2026-12-15T14:00:00")
        << "2026-12-15 800 helder 01d -1..8 1.0 1000 1001; 2026-12-16 800 helder 01d 2..3 1.0 1006 1007";
    // Half an hour off the hour: the step from 15:00Z on the 14th ends on the 14th there.
    QTest::newRow("+19800")
        << "19800" << clear("2026-12-14T15:00:00", {"-20", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        << utc("2026-12-15T00:00:00")
        << "2026-12-15 800 helder 01d 1..8 1.0 1001 1005; 2026-12-16 800 helder 01d 9..9 1.0 1009 1009";
    // Read as 7200, the step from 21:00Z would fall on the 16th and make the minimum 1. With
    // offset 0 it stays on the 15th, which has no other step and is not shown.
    QTest::newRow("offset not a number counts as 0")
        << "7200x" << clear("2026-12-15T21:00:00", {"1", "2", "3", "4", "5"}) << utc("2026-12-15T12:00:00")
        << "2026-12-16 800 helder 01d 2..5 1.0 1001 1004";
    // Five steps are left of today, the last from 22:00 to 01:00 local with its middle at 23:30,
    // and the day is kept. The 16th has a single step and is shown too, so a short day is dropped
    // only when it is today.
    QTest::newRow("partial first day kept at local 08:00")
        << "3600" << clear("2026-12-15T09:00:00", {"1", "2", "3", "4", "5", "6"}) << utc("2026-12-15T07:00:00")
        << "2026-12-15 800 helder 01d 1..5 1.0 1000 1000; 2026-12-16 800 helder 01d 6..6 1.0 1005 1005";
    // Only the steps from 19:00 and 22:00 local are left of today, and the day is dropped.
    QTest::newRow("partial first day dropped at local 19:30")
        << "3600" << clear("2026-12-15T18:00:00", {"1", "2", "3", "4", "5", "6"}) << utc("2026-12-15T18:30:00")
        << "2026-12-16 800 helder 01d 3..6 1.0 1002 1005";
    // The place's midnight decides which day is today: a second before it the evening's five
    // steps are still today's, at it they are yesterday's.
    QTest::newRow("a second before the place's midnight")
        << "3600" << clear("2026-12-15T09:00:00", numbers(16)) << utc("2026-12-15T22:59:59")
        << "2026-12-15 800 helder 01d 0..4 1.0 1000 1000; 2026-12-16 800 helder 01d 5..12 1.0 1005 1008; "
           "2026-12-17 800 helder 01d 13..15 1.0 1013 1015";
    QTest::newRow("at the place's midnight")
        << "3600" << clear("2026-12-15T09:00:00", numbers(16)) << utc("2026-12-15T23:00:00")
        << "2026-12-16 800 helder 01d 5..12 1.0 1005 1008; 2026-12-17 800 helder 01d 13..15 1.0 1013 1015";
    // The -20 marks the one step left of the old year. If it were folded into the new year's first
    // day, the minimum would show it.
    QTest::newRow("the turn of a year")
        << "3600" << clear("2026-12-31T21:00:00", {"-20", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        << utc("2026-12-31T22:30:00")
        << "2027-01-01 800 helder 01d 1..8 1.0 1001 1004; 2027-01-02 800 helder 01d 9..9 1.0 1009 1009";
    QTest::newRow("a leap day")
        << "0" << clear("2028-02-28T21:00:00", {"-20", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        << utc("2028-02-28T23:00:00")
        << "2028-02-29 800 helder 01d 1..8 1.0 1001 1004; 2028-03-01 800 helder 01d 9..9 1.0 1009 1009";
    // The 32 steps fill four whole days, and the fourth, with temperatures 24 to 31, must not
    // appear.
    QTest::newRow("three days at most")
        << "0" << clear("2026-12-15T00:00:00", numbers(32)) << utc("2026-12-15T00:00:00")
        << "2026-12-15 800 helder 01d 0..7 1.0 1000 1003; 2026-12-16 800 helder 01d 8..15 1.0 1008 1011; "
           "2026-12-17 800 helder 01d 16..23 1.0 1016 1019";
    // Neither an empty temperature nor "x" counts, so the 16th has none. On the 17th the step
    // without a temperature still supplies the wind, 7 from step 1003, while the -0.50 keeps its
    // spelling.
    QTest::newRow("a day without temperatures is skipped")
        << "0"
        << QStringList {"2026-12-16T03:00:00||800|helder|01n|9", "2026-12-16T12:00:00|x|800|helder|01d|9",
                        "2026-12-17T12:00:00|-0.50|800|helder|01d|2", "2026-12-17T15:00:00||800|helder|01d|7"}
        << utc("2026-12-15T22:00:00") << "2026-12-17 800 helder 01d -0.50..-0.50 7 1003 1002";
    QTest::newRow("no day at all") << "0" << QStringList {"2026-12-16T03:00:00||800|helder|01n|9"}
                                   << utc("2026-12-15T22:00:00")
                                   << "The forecast service's answer holds no forecast days";
    QTest::newRow("steps before today only")
        << "0" << clear("2026-12-13T00:00:00", {"1", "2"}) << utc("2026-12-15T22:00:00")
        << "The forecast service's answer holds no forecast days";
    // An hour of 25, a 30th of February and a time with a Z are each passed over, which leaves the
    // fourth step alone, as 4..4 and 1003 show.
    QTest::newRow("unreadable times are skipped")
        << "0"
        << QStringList {"2026-12-16T25:00:00|1|800|helder|01n|1", "2026-02-30T12:00:00|2|800|helder|01d|1",
                        "2026-12-16T12:00:00Z|3|800|helder|01d|1", "2026-12-16T12:00:00|4|800|helder|01d|1"}
        << utc("2026-12-15T22:00:00") << "2026-12-16 800 helder 01d 4..4 1 1003 1003";
    // The thunderstorm at midnight and the squalls at 21:00 are left out as night steps. Among the
    // day steps rain, 500, outranks mist, 741, so the order is not that of the numbers. The
    // pressure 1002 is from the rain's step: the values other than temperature and wind follow the
    // step whose condition is shown.
    QTest::newRow("most severe daytime condition")
        << "0"
        << QStringList {"2026-12-16T00:00:00|1|211|onweer|11n|1",       "2026-12-16T06:00:00|1|801|licht bewolkt|02d|1",
                        "2026-12-16T09:00:00|1|500|lichte regen|10d|1", "2026-12-16T12:00:00|1|800|helder|01d|1",
                        "2026-12-16T15:00:00|1|741|mist|50d|1",         "2026-12-16T21:00:00|1|771|windstoten|50n|1"}
        << utc("2026-12-15T22:00:00") << "2026-12-16 500 lichte regen 10d 1..1 1 1000 1002";
    // 500, 501 and 502 rank the same, so the higher number does not win.
    QTest::newRow("ties go to the step nearest noon")
        << "0"
        << QStringList {"2026-12-16T06:00:00|1|500|regen vroeg|10d|1",
                        "2026-12-16T09:00:00|1|501|regen rond twaalf|10d|1",
                        "2026-12-16T15:00:00|1|502|regen laat|10d|1"}
        << utc("2026-12-15T22:00:00") << "2026-12-16 501 regen rond twaalf 10d 1..1 1 1000 1001";
    // Nearness is measured from a step's middle: 07:30 to 10:30 has 09:00 and 13:30 to 16:30 has
    // 15:00, both three hours from noon. Measured from the start, the later step would win.
    QTest::newRow("equally near noon: the earlier")
        << "0" << QStringList {"2026-12-16T07:30:00|1|600|sneeuw|13d|1", "2026-12-16T13:30:00|1|601|meer sneeuw|13d|1"}
        << utc("2026-12-15T22:00:00") << "2026-12-16 600 sneeuw 13d 1..1 1 1000 1000";
    // Without day steps the night ones are used: snow outranks clear sky, and its picture 13n is
    // shown as 13d.
    QTest::newRow("night-only day") << "0"
                                    << QStringList {"2026-12-17T00:00:00|-3|800|helder|01n|1",
                                                    "2026-12-17T03:00:00|-4|602|zware sneeuwval|13n|1"}
                                    << utc("2026-12-15T22:00:00")
                                    << "2026-12-17 602 zware sneeuwval 13d -4..-3 1 1000 1001";
    // Both steps lie equally near noon, so the earlier one would win if 999 ranked with 800. The
    // pressure 1001 shows that the second was taken.
    QTest::newRow("unknown condition numbers rank lowest")
        << "0" << QStringList {"2026-12-16T09:00:00|1|999|raar|99d|1", "2026-12-16T12:00:00|1|800|helder|01d|1"}
        << utc("2026-12-15T22:00:00") << "2026-12-16 800 helder 01d 1..1 1 1000 1001";
    QTest::newRow("condition without var or number")
        << "0" << QStringList {"2026-12-16T09:00:00|1||onbekend||1"} << utc("2026-12-15T22:00:00")
        << "2026-12-16  onbekend  1..1 1 1000 1000";
    // "+3" is not taken as a temperature, or it would be the minimum. 12.43 and 12.430 are equal
    // in value, and the text of the earlier one is kept for both ends.
    QTest::newRow("Dutch and non-ASCII names, texts kept as written")
        << "0"
        << QStringList {"2026-12-16T09:00:00|12.43|502|zware regenval – straße ü|10d|1",
                        "2026-12-16T12:00:00|+3|500|lichte regen|10d|1", "2026-12-16T15:00:00|12.430|500|regen|10d|1"}
        << utc("2026-12-15T22:00:00") << "2026-12-16 502 zware regenval – straße ü 10d 12.43..12.43 1 1000 1000";
    // Speeds are compared as numbers, since as texts 3.5 would come after 11.20. The step without
    // a speed is passed over, and of 11.20 and 11.2 the first keeps its own spelling.
    QTest::newRow("the windiest step, the earlier of equals")
        << "0"
        << QStringList {"2026-12-16T06:00:00|1|800|helder|01d|3.5", "2026-12-16T09:00:00|1|800|helder|01d|",
                        "2026-12-16T12:00:00|1|800|helder|01d|11.20", "2026-12-16T15:00:00|1|800|helder|01d|11.2"}
        << utc("2026-12-15T22:00:00") << "2026-12-16 800 helder 01d 1..1 11.20 1002 1001";
    // With neither a missing speed nor "fast" usable, the wind direction is left out as well,
    // hence the three spaces.
    QTest::newRow("no usable wind speed")
        << "0" << QStringList {"2026-12-16T06:00:00|1|800|helder|01d|", "2026-12-16T09:00:00|1|800|helder|01d|fast"}
        << utc("2026-12-15T22:00:00") << "2026-12-16 800 helder 01d 1..1   1001";
}

void FoldTest::fold()
{
    QFETCH(QString, offset);
    QFETCH(QStringList, steps);
    QFETCH(QDateTime, now);
    QFETCH(QString, days);
    QCOMPARE(resultOf([&] { return summary(FoldThreeHourForecast(answer(offset, steps), now)); }), days);
}

void FoldTest::sameInEveryZoneAndLocale()
{
    // The answer is built once, before the zone changes, so each round folds the same bytes. Dutch
    // and C number formats read "6,5" differently, and a reading of 65 would replace 8 as the
    // day's maximum.
    const QByteArray threeHours
        = answer(QStringLiteral("7200"), clear("2026-12-15T06:00:00", {"5", "6,5", "7.25", "8", "4", "-1", "2", "3"}));
    const QDateTime now = utc("2026-12-15T06:00:00");
    QByteArray first;
    for (const char *zone : {"UTC", "Pacific/Auckland", "America/New_York"}) {
        qputenv("TZ", zone);
        // The C library takes up a changed TZ only when tzset is called.
        tzset();
        for (const QLocale &locale : {QLocale(QLocale::Dutch), QLocale(QLocale::C), QLocale(QLocale::Arabic)}) {
            QLocale::setDefault(locale);
            const QByteArray folded = FoldThreeHourForecast(threeHours, now);
            // The first round sets the reference, and every later zone and locale must match it
            // byte for byte.
            if (first.isEmpty())
                first = folded;
            QCOMPARE(folded, first);
        }
    }
    // The default locale and TZ belong to the whole process, and the slots after this one run in
    // it too.
    QLocale::setDefault(QLocale::system());
    qunsetenv("TZ");
    tzset();
    // Equal results could still all be wrong, so the reference itself is checked against the
    // expected first day.
    QVERIFY(summary(first).startsWith(QLatin1String("2026-12-15 800 helder 01d 4..8")));
}

void FoldTest::notAForecastIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("JSON") << QByteArray(R"({"cod":401,"message":"Invalid API key"})");
    QTest::newRow("error document") << QByteArray(
        "<ClientError><cod>404</cod><message>city not found</message></ClientError>");
    QTest::newRow("broken XML") << QByteArray("<weatherdata><forecast><time from=");
}

void FoldTest::notAForecastIsLeftAlone()
{
    // The fetched variable hides the helper function answer for the rest of this slot.
    QFETCH(QByteArray, answer);
    // The same bytes must come back, with no error raised, so that the caller still sees what the
    // service really said.
    QCOMPARE(FoldThreeHourForecast(answer, utc("2026-12-15T00:00:00")), answer);
}

void FoldTest::keepsLocationAndSun()
{
    const QByteArray folded
        = FoldThreeHourForecast(answer("0", clear("2026-12-16T09:00:00", {"1"})), utc("2026-12-15T22:00:00"));
    // The whole output is compared, so order and spelling count too. The step's from and to become
    // one day, its temperature value becomes min and max, and 01n becomes 01d, while the location,
    // the sun and the other elements pass through unchanged.
    QCOMPARE(folded,
             QByteArray("<weatherdata><location><name>Zürich</name><timezone>0</timezone></location><credit/>"
                        "<meta><calctime>0.1</calctime></meta><sun rise=\"x\" set=\"y\"/><forecast>"
                        "<time day=\"2026-12-16\"><symbol number=\"800\" name=\"helder\" var=\"01d\"/>"
                        "<windDirection deg=\"1000\" code=\"W\" name=\"West\"/><windSpeed mps=\"1.0\" unit=\"m/s\"/>"
                        "<temperature min=\"1\" max=\"1\"/><pressure value=\"1000\"/><humidity value=\"80\"/>"
                        "<clouds value=\"helder\" all=\"75\"/></time></forecast></weatherdata>"));
}

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(FoldTest)
#include "tst_fold.moc"
