// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The typed binding of the forecast document: every property, and the format's rules for
// missing and malformed values.

#include "core/daily.h"
#include "core/platform/interface.h"
#include "core_test_support.h"

#include <QElapsedTimer>

#include <functional>

namespace {
using Reader = std::function<QString(const Ref<IXMLweatherdataType> &)>;

// One row of the getter table. The table drives everyProperty, so a new getter in the binding
// needs a row here to be tested.
struct Property
{
    // Becomes the name of the data row, so a failure report tells which getter broke.
    const char *name;
    // The signature of Reader fixes what the generic lambdas get: their auto parameter is deduced
    // as a const reference to the bound root. The result is always text, so integer getters go
    // through text().
    Reader read;
    // Held as UTF-8 bytes and decoded with fromUtf8 before the comparison.
    const char *expected;
};

// Turns an integer getter's value into decimal text, so that it fits Reader and can be compared in
// the same column as an error message, as integerAttributes does.
QString text(int number)
{
    return QString::number(number);
}

// Every getter of every class, read from the full fixture.
const Property properties[] = {
    {"location/name", [](auto &w) { return w->Location()->Name(); }, "Utrecht"},
    {"location/type", [](auto &w) { return w->Location()->Type(); }, "city"},
    {"location/country", [](auto &w) { return w->Location()->Country(); }, "NL"},
    {"location/timezone", [](auto &w) { return w->Location()->Timezone(); }, "3600"},
    {"location/location altitude", [](auto &w) { return text(w->Location()->Location()->Altitude()); }, "5"},
    {"location/location latitude", [](auto &w) { return w->Location()->Location()->Latitude(); }, "52.0908"},
    {"location/location longitude", [](auto &w) { return w->Location()->Location()->Longitude(); }, "5.1222"},
    {"location/location geobase", [](auto &w) { return w->Location()->Location()->Geobase(); }, "geonames"},
    {"location/location geobaseid", [](auto &w) { return text(w->Location()->Location()->Geobaseid()); }, "2745912"},
    {"credit", [](auto &w) { return w->Credit(); }, "OpenWeatherMap.org"},
    {"meta/lastupdate", [](auto &w) { return w->Meta()->Lastupdate(); }, "2016-09-20T06:00:00"},
    {"meta/calctime", [](auto &w) { return w->Meta()->Calctime(); }, "0.0039"},
    {"meta/nextupdate", [](auto &w) { return w->Meta()->Nextupdate(); }, "2016-09-20T09:00:00"},
    {"sun rise", [](auto &w) { return w->Sun()->Rise(); }, "2016-09-20T05:28:43"},
    {"sun set", [](auto &w) { return w->Sun()->Set(); }, "2016-09-20T17:45:39"},
    {"forecast count", [](auto &w) { return text(w->Forecast()->Count()); }, "3"},
    {"time 0 day", [](auto &w) { return w->Forecast()->Time(0)->Day(); }, "2016-09-20"},
    {"time 0 symbol number", [](auto &w) { return text(w->Forecast()->Time(0)->Symbol()->Number()); }, "500"},
    {"time 0 symbol name", [](auto &w) { return w->Forecast()->Time(0)->Symbol()->Name(); }, "lichte regen"},
    {"time 0 symbol var", [](auto &w) { return w->Forecast()->Time(0)->Symbol()->Var(); }, "10d"},
    {"time 0 precipitation", [](auto &w) { return w->Forecast()->Time(0)->Precipitation(); }, "0.51"},
    {"time 0 windDirection deg", [](auto &w) { return text(w->Forecast()->Time(0)->WindDirection()->Deg()); }, "225"},
    {"time 0 windDirection code", [](auto &w) { return w->Forecast()->Time(0)->WindDirection()->Code(); }, "SW"},
    {"time 0 windDirection name", [](auto &w) { return w->Forecast()->Time(0)->WindDirection()->Name(); }, "Southwest"},
    {"time 0 windSpeed mps", [](auto &w) { return w->Forecast()->Time(0)->WindSpeed()->Mps(); }, "3.61"},
    {"time 0 windSpeed name", [](auto &w) { return w->Forecast()->Time(0)->WindSpeed()->Name(); }, "Gentle Breeze"},
    {"time 0 temperature day", [](auto &w) { return w->Forecast()->Time(0)->Temperature()->Day(); }, "17.2"},
    {"time 0 temperature min", [](auto &w) { return w->Forecast()->Time(0)->Temperature()->Min(); }, "12.43"},
    {"time 0 temperature max", [](auto &w) { return w->Forecast()->Time(0)->Temperature()->Max(); }, "18.3"},
    {"time 0 temperature night", [](auto &w) { return w->Forecast()->Time(0)->Temperature()->Night(); }, "12.9"},
    {"time 0 temperature eve", [](auto &w) { return w->Forecast()->Time(0)->Temperature()->Eve(); }, "16.01"},
    {"time 0 temperature morn", [](auto &w) { return w->Forecast()->Time(0)->Temperature()->Morn(); }, "15.2"},
    {"time 0 pressure unit", [](auto &w) { return w->Forecast()->Time(0)->Pressure()->Unit(); }, "hPa"},
    {"time 0 pressure value (text)", [](auto &w) { return w->Forecast()->Time(0)->Pressure()->Value(); }, "1025.32"},
    {"time 0 humidity value (integer)", [](auto &w) { return text(w->Forecast()->Time(0)->Humidity()->Value()); },
     "88"},
    {"time 0 humidity unit", [](auto &w) { return w->Forecast()->Time(0)->Humidity()->Unit(); }, "%"},
    {"time 0 clouds value (text)", [](auto &w) { return w->Forecast()->Time(0)->Clouds()->Value(); }, "bewolkt"},
    {"time 0 clouds all (integer)", [](auto &w) { return text(w->Forecast()->Time(0)->Clouds()->All()); }, "92"},
    {"time 0 clouds unit", [](auto &w) { return w->Forecast()->Time(0)->Clouds()->Unit(); }, "%"},
    {"time 1 empty precipitation", [](auto &w) { return w->Forecast()->Time(1)->Precipitation(); }, ""},
    {"time 1 negative min", [](auto &w) { return w->Forecast()->Time(1)->Temperature()->Min(); }, "-3.5"},
    {"time 2 day", [](auto &w) { return w->Forecast()->Time(2)->Day(); }, "2016-09-24"},
    {"time 2 clouds all", [](auto &w) { return text(w->Forecast()->Time(2)->Clouds()->All()); }, "100"},
};

// A document component loaded with a fixture, as the main window holds one.
struct LoadedDocument
{
    // The type of the argument decides what it means: a QString is the name of a fixture, a
    // QByteArray is the XML itself. Both only load; binding is left to bind(), so a test can look
    // at the document first.
    explicit LoadedDocument(const QString &fixture) { document.LoadFromFile(testData(fixture)); }
    explicit LoadedDocument(const QByteArray &xml) { loadText(document, xml); }
    // Binds anew on each call, so it follows whatever the document holds at that moment;
    // rebindAfterNewLoad depends on this. The reference is null when the document element is not
    // the expected one.
    Ref<IXMLweatherdataType> bind() { return BindWeatherData(&document); }
    // Serializes the document element as it is now. Reading through the binding can change this
    // text, because a getter adds an empty attribute where one is missing.
    QString xml() { return document.DocumentElement()->XML(); }
    // The binding gets the address of this member, so each test keeps its LoadedDocument as a
    // local for as long as it reads.
    TXMLDocument document;
};
} // namespace

// Qt Test runs each private slot as a test and takes the rows for a test from the slot of the same
// name ending in _data. The class has no fields: each test loads its own document, so what one
// test adds or changes in a document cannot reach another.
class DailyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyProperty_data();
    void everyProperty();
    void otherDocumentElementBindsToNull();
    void emptyDocumentGetsItsElement();
    void rebindAfterNewLoad();
    void sameElementSameObject();
    void timeOutsideTheItems_data();
    void timeOutsideTheItems();
    void itemsSkipOtherChildren();
    void childOfAnotherNamespaceIsNoBoundNode();
    void missingNumberRaisesAndLeavesEmptyAttribute();
    void integerAttributes_data();
    void integerAttributes();
    void missingTextAttributeReadsEmpty();
    void missingSymbolIsAppendedLast();
    void firstOfTwoElementsIsRead();
    void textElements_data();
    void textElements();
    void namesAreCaseSensitive();
    void settersWriteTheDocument();
    void appendAndInsertTime();
    void everyDayOfAHugeForecastInLinearTime();
};

// A row carries an index into the table instead of the Reader, so the column is a plain int and no
// std::function has to pass through Qt's metatype system.
void DailyTest::everyProperty_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(properties)); ++i)
        QTest::newRow(properties[i].name) << i;
}

// The fixture is loaded again for each row, so a getter that writes to its document cannot
// influence the next row.
void DailyTest::everyProperty()
{
    QFETCH(int, index);
    LoadedDocument loaded(QStringLiteral("forecast_full.xml"));
    QCOMPARE(properties[index].read(loaded.bind()), QString::fromUtf8(properties[index].expected));
}

// A document with another root is refused without being touched: bind() gives null, and the root
// is neither renamed nor replaced nor given new children.
void DailyTest::otherDocumentElementBindsToNull()
{
    LoadedDocument loaded(QStringLiteral("client_error.xml"));
    // Taken before bind(), since the test is about what binding itself might change.
    const QString before = loaded.xml();
    QVERIFY(!loaded.bind());
    QCOMPARE(loaded.xml(), before);
    QCOMPARE(loaded.document.DocumentElement()->NodeName(), QStringLiteral("ClientError"));
}

// Binding a document that was never loaded activates it and creates the root element. Forecast()
// then works on that bare root too and simply counts zero days.
void DailyTest::emptyDocumentGetsItsElement()
{
    TXMLDocument document;
    QVERIFY(!document.Active());
    const Ref<IXMLweatherdataType> weatherdata = BindWeatherData(&document);
    QVERIFY(weatherdata);
    QVERIFY(document.Active());
    QCOMPARE(document.DocumentElement()->NodeName(), QStringLiteral("weatherdata"));
    QCOMPARE(weatherdata->Forecast()->Count(), 0);
}

void DailyTest::rebindAfterNewLoad()
{
    LoadedDocument loaded(QStringLiteral("forecast_full.xml"));
    QCOMPARE(loaded.bind()->Location()->Name(), QStringLiteral("Utrecht"));
    // The same TXMLDocument is loaded a second time. The next bind() must show only the new
    // contents: one day instead of the three of the first fixture.
    loaded.document.LoadFromFile(testData(QStringLiteral("forecast_breda.xml")));
    QCOMPARE(loaded.bind()->Location()->Name(), QStringLiteral("Breda"));
    QCOMPARE(loaded.bind()->Forecast()->Count(), 1);
}

// Compares addresses, not contents: asking twice for the same element gives the same object. The
// last check rules out that one object serves for all the days.
void DailyTest::sameElementSameObject()
{
    LoadedDocument loaded(QStringLiteral("forecast_full.xml"));
    const Ref<IXMLweatherdataType> weatherdata = loaded.bind();
    QCOMPARE(weatherdata->Forecast().get(), weatherdata->Forecast().get());
    QCOMPARE(weatherdata->Forecast()->Time(2).get(), weatherdata->Forecast()->Time(2).get());
    QVERIFY(weatherdata->Forecast()->Time(1).get() != weatherdata->Forecast()->Time(2).get());
}

void DailyTest::timeOutsideTheItems_data()
{
    QTest::addColumn<int>("index");
    // With three items the valid indexes are 0 to 2, so 3 is the first one past the end.
    QTest::newRow("index 3 of three items") << 3;
    QTest::newRow("negative index") << -1;
}

void DailyTest::timeOutsideTheItems()
{
    QFETCH(int, index);
    LoadedDocument loaded(QStringLiteral("forecast_full.xml"));
    // Fetched outside the lambda, so that the expected error can come only from the call with the
    // bad index.
    const auto forecast = loaded.bind()->Forecast();
    QCOMPARE(resultOf([&] { return forecast->Time(index)->Day(); }),
             QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Count and the index of Time go by items, not by child nodes, so a child of another kind must
// neither raise the count nor shift the day at index 1.
void DailyTest::itemsSkipOtherChildren()
{
    LoadedDocument loaded(QStringLiteral("forecast_edges.xml"));
    const auto forecast = loaded.bind()->Forecast();
    QCOMPARE(forecast->Count(), 3);
    QCOMPARE(forecast->Time(1)->Day(), QStringLiteral("2016-09-21"));
}

void DailyTest::childOfAnotherNamespaceIsNoBoundNode()
{
    // The day's "symbol" is found by its local name, but is in another namespace than the day,
    // so it is a plain node: the property gives a null reference, and asking again the same.
    LoadedDocument loaded(QByteArray(R"(<weatherdata xmlns:p="urn:other"><forecast>)"
                                     R"(<time day="2016-09-20"><p:symbol number="500"/></time>)"
                                     R"(</forecast></weatherdata>)"));
    const Ref<IXMLtimeType> day = loaded.bind()->Forecast()->Time(0);
    // The second call would give a symbol if the first had appended one. Compare
    // missingSymbolIsAppendedLast, where an absent element is created and returned.
    QVERIFY(!day->Symbol());
    QVERIFY(!day->Symbol());
    QCOMPARE(day->Day(), QStringLiteral("2016-09-20"));
}

// Reading a number that is not there has two effects: the call raises, and the attribute stays
// behind as an empty one.
void DailyTest::missingNumberRaisesAndLeavesEmptyAttribute()
{
    LoadedDocument loaded(QStringLiteral("forecast_edges.xml"));
    const auto symbol = loaded.bind()->Forecast()->Time(0)->Symbol();
    QCOMPARE(resultOf([&] { return text(symbol->Number()); }),
             QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    // Must come after the call to Number(), because that read is what puts the empty number
    // attribute behind the existing name.
    QCOMPARE(symbol->XML().trimmed(), QStringLiteral("<symbol name=\"geen nummer\" number=\"\" />"));
}

// The column holds bytes because they are pasted into the XML as they are. The result is either
// the number as text or the message of the error.
void DailyTest::integerAttributes_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("result");
    QTest::newRow("decimal") << QByteArray("804") << "804";
    QTest::newRow("negative") << QByteArray("-7") << "-7";
    // Empty contents count as Null, just like a missing attribute, while contents that are no
    // number are reported as String.
    QTest::newRow("empty") << QByteArray("") << "Could not convert variant of type (Null) into type (Integer)";
    QTest::newRow("words") << QByteArray("vijf") << "Could not convert variant of type (String) into type (Integer)";
    QTest::newRow("fraction") << QByteArray("12.5") << "Could not convert variant of type (String) into type (Integer)";
    // One more than the largest 32-bit value, 2147483647. It must raise, not wrap round to a
    // negative number.
    QTest::newRow("beyond 32 bits") << QByteArray("2147483648")
                                    << "Could not convert variant of type (String) into type (Integer)";
    // Nine digits always fit in 32 bits, as 999999999 is below 2147483647; with ten it depends on
    // the digits, which the rows around this one cover.
    QTest::newRow("nine digits") << QByteArray("123456789") << "123456789";
    QTest::newRow("largest") << QByteArray("2147483647") << "2147483647";
    // Its magnitude is one more than that of the largest positive value, so code that reads the
    // digits as a positive int and negates afterwards would overflow here.
    QTest::newRow("smallest") << QByteArray("-2147483648") << "-2147483648";
    // Leading zeros do not switch to octal or raise; they are skipped and the sign is kept.
    QTest::newRow("leading zeros") << QByteArray("-007") << "-7";
    QTest::newRow("minus zero") << QByteArray("-0") << "0";
    QTest::newRow("plus sign") << QByteArray("+5") << "5";
    QTest::newRow("blanks around") << QByteArray(" 42 ") << "42";
    QTest::newRow("minus alone") << QByteArray("-") << "Could not convert variant of type (String) into type (Integer)";
    QTest::newRow("digits, then a letter")
        << QByteArray("42a") << "Could not convert variant of type (String) into type (Integer)";
    // The two bytes are the UTF-8 form of one character that Unicode classes as a decimal digit.
    // Only the digits 0 to 9 count as a number here.
    QTest::newRow("other digits") << QByteArray("\xd9\xa4") // ARABIC-INDIC DIGIT FOUR
                                  << "Could not convert variant of type (String) into type (Integer)";
}

void DailyTest::integerAttributes()
{
    QFETCH(QByteArray, number);
    QFETCH(QString, result);
    // The same contents go into symbol number and humidity value, so both integer getters are held
    // to the same rules. They are not escaped, so a row may hold only what is valid between the
    // quotes of an attribute.
    LoadedDocument loaded(QByteArray(R"(<weatherdata><forecast><time><symbol number=")") + number
                          + R"(" var="x"/><humidity value=")" + number + R"("/></time></forecast></weatherdata>)");
    const auto time = loaded.bind()->Forecast()->Time(0);
    QCOMPARE(resultOf([&] { return text(time->Symbol()->Number()); }), result);
    QCOMPARE(resultOf([&] { return text(time->Humidity()->Value()); }), result);
    // A text attribute with the same contents never raises.
    QCOMPARE(time->Symbol()->Var(), QStringLiteral("x"));
}

void DailyTest::missingTextAttributeReadsEmpty()
{
    LoadedDocument loaded(QStringLiteral("forecast_edges.xml"));
    const auto time = loaded.bind()->Forecast()->Time(0);
    // QString compares null and empty as equal, so this does not tell the two apart.
    QCOMPARE(time->Symbol()->Var(), QString());
    QCOMPARE(time->Temperature()->Max(), QString());
    // Only true after Var() was called above: the read added the empty attribute. Unlike a number,
    // a missing text raises nothing.
    QVERIFY(time->Symbol()->XML().contains(QLatin1String("var=\"\"")));
}

void DailyTest::missingSymbolIsAppendedLast()
{
    LoadedDocument loaded(QStringLiteral("forecast_edges.xml"));
    const auto time = loaded.bind()->Forecast()->Time(2);
    const auto symbol = time->Symbol();
    QVERIFY(symbol);
    QCOMPARE(symbol->NodeName(), QStringLiteral("symbol"));
    // Listed after Symbol() was called, so the one child counted here is the element which that
    // call created.
    const auto children = time->ChildNodes();
    QCOMPARE(children->Count(), 1);
    QCOMPARE(children->Nodes(0)->NodeName(), QStringLiteral("symbol"));
    // The node in the child list and the result of the property must be one object, not two
    // wrappers around the same element.
    QCOMPARE(Supports<IXMLsymbolType>(children->Nodes(0)).get(), symbol.get());
}

// When a day has more than one symbol, the first in document order is the one that is bound.
void DailyTest::firstOfTwoElementsIsRead()
{
    LoadedDocument loaded(QStringLiteral("forecast_edges.xml"));
    QCOMPARE(loaded.bind()->Forecast()->Time(1)->Symbol()->Name(), QStringLiteral("eerste"));
}

// Each row is the whole contents of the location element, which is how a row can leave the name
// out. A name may be absent, empty or a single text node; other contents raise an error.
void DailyTest::textElements_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("result");
    QTest::newRow("text") << QByteArray("<name>Zwolle</name>") << "Zwolle";
    QTest::newRow("empty element") << QByteArray("<name></name>") << "";
    QTest::newRow("missing element") << QByteArray("<country>NL</country>") << "";
    // A CDATA section on its own passes as the single text node, and its ampersand needs no
    // escaping.
    QTest::newRow("CDATA") << QByteArray("<name><![CDATA[Den Haag & Scheveningen]]></name>")
                           << "Den Haag & Scheveningen";
    QTest::newRow("escaped characters") << QByteArray("<name>&lt;Zuid&gt; &amp; &#x20AC;</name>") << "<Zuid> & €";
    QTest::newRow("non-ASCII") << QByteArray("<name>Kraków</name>") << "Kraków";
    QTest::newRow("child element") << QByteArray("<name><b>Zwolle</b></name>")
                                   << "Element does not contain a single text node";
    // Text next to CDATA makes two nodes. They are not joined to "Zwolle" but raise, even though
    // no element is involved.
    QTest::newRow("text and CDATA") << QByteArray("<name>Zw<![CDATA[olle]]></name>")
                                    << "Element does not contain a single text node";
    QTest::newRow("text and element") << QByteArray("<name>Zw<b>olle</b></name>")
                                      << "Element does not contain a single text node";
}

void DailyTest::textElements()
{
    QFETCH(QByteArray, location);
    QFETCH(QString, result);
    LoadedDocument loaded("<weatherdata><location>" + location + "</location></weatherdata>");
    const auto place = loaded.bind()->Location();
    QCOMPARE(resultOf([&] { return place->Name(); }), result);
}

void DailyTest::namesAreCaseSensitive()
{
    LoadedDocument loaded(QStringLiteral("forecast_edges.xml"));
    const auto forecast = loaded.bind()->Forecast();
    QCOMPARE(forecast->Time(1)->WindSpeed()->Mps(), QString());
    QCOMPARE(forecast->Time(2)->Day(), QString());
    // The read of Day() just above did not match the capitalized attribute and added a lowercase
    // one beside it, so both now stand in the element.
    QVERIFY(forecast->Time(2)->XML().contains(QLatin1String("Day=\"2016-09-22\" day=\"\"")));
}

void DailyTest::settersWriteTheDocument()
{
    LoadedDocument loaded(QByteArray(R"(<weatherdata><location><name>Amsterdam</name></location>)"
                                     R"(<forecast><time day="2016-09-20"><symbol number="500" name="regen"/></time>)"
                                     R"(</forecast></weatherdata>)"));
    const auto weatherdata = loaded.bind();
    weatherdata->Location()->SetName(QStringLiteral("Zwolle"));
    // Applies to the day that is first at this point; the insertion below moves it to index 1,
    // where the last check finds the 7 again.
    weatherdata->Forecast()->Time(0)->Symbol()->SetNumber(7);
    weatherdata->Forecast()->Time(0)->Symbol()->SetName(QStringLiteral("mist"));
    // The loaded XML has no credit, so unlike the setters above this one has no old value to
    // replace.
    weatherdata->SetCredit(QStringLiteral("Velmora"));
    weatherdata->Forecast()->InsertTime(0)->SetDay(QStringLiteral("2016-09-19"));
    // The new day is left without any value, so the expected file also covers a bare item at the
    // end.
    weatherdata->Forecast()->AppendTime();
    // Compares the whole text, including the order of the elements. It comes before any further
    // getter, as a read may add empty attributes.
    QCOMPARE(loaded.xml(), QString::fromUtf8(readFile(testData(QStringLiteral("setters.golden.xml")))));
    QCOMPARE(weatherdata->Forecast()->Time(1)->Symbol()->Number(), 7);
}

void DailyTest::appendAndInsertTime()
{
    LoadedDocument loaded(QStringLiteral("forecast_full.xml"));
    const auto forecast = loaded.bind()->Forecast();
    const auto appended = forecast->AppendTime();
    QCOMPARE(forecast->Count(), 4);
    QCOMPARE(forecast->Time(3).get(), appended.get());
    const auto children = forecast->ChildNodes();
    // Checks the place among the child nodes as well, since the item index alone would not show
    // whether the new day really stands last in the document.
    QCOMPARE(Supports<IXMLtimeType>(children->Nodes(children->Count() - 1)).get(), appended.get());
    const auto inserted = forecast->InsertTime(0);
    QCOMPARE(forecast->Count(), 5);
    QCOMPARE(forecast->Time(0).get(), inserted.get());
    // The day that was first has moved up by one, so the insertion went before it and replaced
    // nothing.
    QCOMPARE(forecast->Time(1)->Day(), QStringLiteral("2016-09-20"));
}

void DailyTest::everyDayOfAHugeForecastInLinearTime()
{
    // Every day of 200,000, and the count before each: read in linear time this takes well under
    // a second (seconds under the sanitizers); a scan of all the children on every read (Count
    // or Time(i)) would take hours, and is stopped at the minute. An item and a child that is
    // no item stand between the days, so that the index of items is checked too.
    constexpr int days = 200000;
    // Each day carries its own index as its text, which lets the loop below check every item
    // without a second list.
    QByteArray xml = "<weatherdata><forecast>";
    for (int i = 0; i < days; ++i)
        xml += "<time day=\"" + QByteArray::number(i) + "\"/><note/>";
    xml += "</forecast></weatherdata>";
    TXMLDocument document;
    document.LoadFromXML(xml);
    const Ref<IXMLforecastType> forecast = BindWeatherData(&document)->Forecast();
    QElapsedTimer reading;
    // Started only after loading and binding, so the limit applies to the reads alone.
    reading.start();
    int read = 0;
    // Count() is asked again on every turn on purpose, as its cost is part of the test. When the
    // minute is over the loop just ends, with read still below the number of days.
    for (; read < forecast->Count() && reading.elapsed() < 60000; ++read) {
        // With a note after each day, the day at index 1 is the third child. An index that counted
        // all the children would give the wrong element here.
        if (forecast->Time(read)->Day() != QString::number(read))
            QFAIL(qPrintable(QStringLiteral("day %1 reads %2").arg(read).arg(forecast->Time(read)->Day())));
    }
    // Fails both when the time ran out and when Count() gave too few or too many items.
    QCOMPARE(read, days);
}

// Makes a main() with a QCoreApplication, so the test runs without a display. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(DailyTest)
#include "tst_daily.moc"
