// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The XML document layer beneath the binding: loading, lookups, options, interfaces, and
// documents that are broken or hostile.

#include "core/daily.h"
#include "core/platform/interface.h"
#include "core/platform/variant.h"
#include "core/platform/xml_node.h"
#include "core_test_support.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <vector>

namespace {
// Node classes of the test's own, told apart by their interfaces.
class IFirst : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{5B0F1C2E-6A47-4E1F-9E55-0C1D2A3B4C01}");
};
class ISecond : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{5B0F1C2E-6A47-4E1F-9E55-0C1D2A3B4C02}");
};
class TFirst : public TImplements<TXMLNode, IFirst>
{
public:
    using TImplements::TImplements;
};
class TSecond : public TImplements<TXMLNode, ISecond>
{
public:
    using TImplements::TImplements;
};
// For "a" first TFirst, then TSecond, which counts; for "b" TFirst, named by a text made at
// run time, and again, which changes nothing.
class TRootOne : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;
    void AfterConstruction() override
    {
        RegisterChildNode<TFirst>(QStringLiteral("a"));
        RegisterChildNode<TSecond>(QStringLiteral("a"));
        RegisterChildNode<TFirst>(QString::fromLatin1("b"));
        RegisterChildNode<TFirst>(QString::fromLatin1("b"));
    }
};
// For "a" TFirst alone.
class TRootTwo : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;
    void AfterConstruction() override { RegisterChildNode<TFirst>(QStringLiteral("a")); }
};
// For "a" TFirst, as TRootOne begins, then for "c" TSecond, as TRootOne goes on for "a".
class TRootThree : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;
    void AfterConstruction() override
    {
        RegisterChildNode<TFirst>(QStringLiteral("a"));
        RegisterChildNode<TSecond>(QStringLiteral("c"));
    }
};
// TRootOne's registrations as one table.
class TRootFour : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;
    void AfterConstruction() override
    {
        static const ChildClassTable children {
            {"a", &CreateNode<TFirst>},
            {"a", &CreateNode<TSecond>},
            {"b", &CreateNode<TFirst>},
            {"b", &CreateNode<TFirst>},
        };
        RegisterChildNodes(children);
    }
};
// For "b" and "c" TSecond, then a table for "a" and "c" TFirst, which keeps "b" and replaces "c".
class TRootFive : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;
    void AfterConstruction() override
    {
        RegisterChildNode<TSecond>(QStringLiteral("b"));
        RegisterChildNode<TSecond>(QStringLiteral("c"));
        static const ChildClassTable children {
            {"a", &CreateNode<TFirst>},
            {"c", &CreateNode<TFirst>},
        };
        RegisterChildNodes(children);
    }
};
// For "p:a" TFirst, then for "a" TSecond, which counts for "p:a" too, by its local name.
class TRootPrefixed : public TXMLNode
{
public:
    using TXMLNode::TXMLNode;
    void AfterConstruction() override
    {
        static const ChildClassTable children {
            {"p:a", &CreateNode<TFirst>},
            {"a", &CreateNode<TSecond>},
        };
        RegisterChildNodes(children);
    }
};
} // namespace

class XmlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseFailures_data();
    void parseFailures();
    void parseFailureAtSamePlaceInEveryEncoding_data();
    void parseFailureAtSamePlaceInEveryEncoding();
    void missingFileRaises();
    void hostileDocuments_data();
    void hostileDocuments();
    void autoCreationOff_data();
    void autoCreationOff();
    void attributeAccessorAndNullOption();
    void namespacedLookup();
    void interfaceQueries();
    void twoObjectsForOneElementAgree();
    void objectsFoundByNameAreTheListed();
    void childClassesAsRegistered();
    void lookUpsFollowChanges();
    void namesOverOneBufferAreTheirOwn();
    void namespaceDeclarationsChangedCount_data();
    void namespaceDeclarationsChangedCount();
    void xmlPrefixWithoutDeclarations();
    void attributeReadsAgree_data();
    void attributeReadsAgree();
    void attributeReadAfterAddition();
    void attributeTextByAnyName_data();
    void attributeTextByAnyName();
    void nullReferenceRaises();
    void itemTagMustBeSet();
    void attributesHaveNoChildrenOrAttributes();
    void attributeTextOnlyOfElements();
};

void XmlTest::parseFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty file") << QByteArray() << "No document element found at line 1, column 1";
    QTest::newRow("white space only") << QByteArray("  \n ") << "No document element found";
    QTest::newRow("truncated") << QByteArray("<weatherdata>\n<location><name>Utr") << "line 2";
    QTest::newRow("mismatched tags") << QByteArray("<weatherdata>\n  <a></b>\n</weatherdata>")
                                     << "Start-end tags mismatch at line 2";
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << "No document element found at line 3";
    QTest::newRow("JSON error answer") << QByteArray(R"({"cod":401,"message":"Invalid API key"})")
                                       << "No document element";
    QTest::newRow("two document elements") << QByteArray("<a/><b/>") << "More than one document element";
}

void XmlTest::parseFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    TXMLDocument document;
    document.LoadFromFile(testData(QStringLiteral("forecast_breda.xml")));
    const QString message = resultOf([&] {
        loadText(document, content);
        return QStringLiteral("(loaded)");
    });
    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("is not a well-formed XML document")), qPrintable(message));
    // The document loaded before is still there.
    QCOMPARE(BindWeatherData(&document)->Location()->Name(), QStringLiteral("Breda"));
}

void XmlTest::parseFailureAtSamePlaceInEveryEncoding_data()
{
    QTest::addColumn<QByteArray>("content");
    // The end tag on line 3 does not match; the fault is found at its name, column 21.
    const QString broken = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<weatherdata>\n  "
                                          "<location>Zürich</locatoin>\n</weatherdata>");
    const auto encoded = [&](const char *name, QStringConverter::Encoding encoding, bool bom) {
        QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder(broken.arg(QLatin1String(name))));
    };
    QTest::newRow("UTF-8") << encoded("UTF-8", QStringConverter::Utf8, false);
    QTest::newRow("UTF-8 with byte-order mark") << encoded("UTF-8", QStringConverter::Utf8, true);
    QTest::newRow("UTF-16LE with byte-order mark") << encoded("UTF-16", QStringConverter::Utf16LE, true);
    QTest::newRow("UTF-16BE with byte-order mark") << encoded("UTF-16", QStringConverter::Utf16BE, true);
    QTest::newRow("UTF-16LE without byte-order mark") << encoded("UTF-16", QStringConverter::Utf16LE, false);
    QTest::newRow("ISO-8859-1") << encoded("ISO-8859-1", QStringConverter::Latin1, false);
}

void XmlTest::parseFailureAtSamePlaceInEveryEncoding()
{
    QFETCH(QByteArray, content);
    TXMLDocument document;
    const QString fromMemory = resultOf([&] {
        document.LoadFromXML(content);
        return QStringLiteral("(loaded)");
    });
    QCOMPARE(fromMemory,
             QStringLiteral("The text is not a well-formed XML document: Start-end tags mismatch at line 3, "
                            "column 21"));
    const QString fromFile = resultOf([&] {
        loadText(document, content);
        return QStringLiteral("(loaded)");
    });
    QVERIFY2(fromFile.endsWith(QLatin1String(" is not a well-formed XML document: Start-end tags mismatch at line 3, "
                                             "column 21")),
             qPrintable(fromFile));
}

void XmlTest::missingFileRaises()
{
    TXMLDocument document;
    const QString message = resultOf([&] {
        document.LoadFromFile(QStringLiteral("/nonexistent/vm1234.tmp"));
        return QString();
    });
    QVERIFY2(message.startsWith(QLatin1String("Cannot open file \"/nonexistent/vm1234.tmp\"")), qPrintable(message));
    QVERIFY(!document.Active());
}

void XmlTest::hostileDocuments_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    const QByteArray externalEntity = R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY e SYSTEM "file:///etc/passwd">]>)"
                                      R"(<weatherdata><location><name>&e;</name></location></weatherdata>)";
    QByteArray laughs = R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "hahahahahahahahahahahaha">)";
    for (char c = 'b'; c <= 'k'; ++c)
        laughs += QByteArray("<!ENTITY ") + c + " \""
            + QByteArray(10, '&').replace("&", QByteArray("&") + char(c - 1) + ";") + "\">";
    laughs += R"(]><weatherdata><location><name>&k;</name></location></weatherdata>)";
    QByteArray deep = "<weatherdata><location><name>diep</name></location>";
    for (int i = 0; i < 200000; ++i)
        deep += "<x>";
    for (int i = 0; i < 200000; ++i)
        deep += "</x>";
    deep += "</weatherdata>";
    const QByteArray hugeAttribute = "<weatherdata><location><name>groot</name></location><sun rise=\""
        + QByteArray(8 << 20, 'z') + "\"/></weatherdata>";
    QTest::newRow("external entity is not fetched") << externalEntity << "&e;";
    QTest::newRow("entity expansion is not done") << laughs << "&k;";
    QTest::newRow("deep nesting") << deep << "diep";
    QTest::newRow("huge attribute") << hugeAttribute << "groot";
}

void XmlTest::hostileDocuments()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    TXMLDocument document;
    loadText(document, content);
    QCOMPARE(BindWeatherData(&document)->Location()->Name(), name);
}

void XmlTest::autoCreationOff_data()
{
    QTest::addColumn<int>("read");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing element") << 0 << "Node \"country\" not found";
    QTest::newRow("missing attribute") << 1 << "Node \"var\" not found";
    QTest::newRow("present values read as before") << 2 << "Breda 801";
}

void XmlTest::autoCreationOff()
{
    QFETCH(int, read);
    QFETCH(QString, expected);
    TXMLDocument document;
    document.SetOptions(TXMLDocument::DefaultOptions & ~TXMLDocOptions(doNodeAutoCreate));
    document.LoadFromFile(testData(QStringLiteral("forecast_breda.xml")));
    const auto weatherdata = BindWeatherData(&document);
    const QString before = document.DocumentElement()->XML();
    const std::function<QString()> reads[] = {
        [&] { return weatherdata->Location()->Country(); },
        [&] { return weatherdata->Forecast()->Time(0)->Symbol()->Var(); },
        [&] {
            return weatherdata->Location()->Name() + u' '
                + QString::number(weatherdata->Forecast()->Time(0)->Symbol()->Number());
        },
    };
    QCOMPARE(resultOf(reads[read]), expected);
    QCOMPARE(document.DocumentElement()->XML(), before);
}

void XmlTest::attributeAccessorAndNullOption()
{
    TXMLDocument document;
    loadText(document, R"(<weatherdata><sun rise="06:00" set=""/></weatherdata>)");
    const auto sun = BindWeatherData(&document)->Sun();
    QCOMPARE(sun->GetAttribute(QStringLiteral("rise")), Variant(QStringLiteral("06:00")));
    QCOMPARE(sun->GetAttribute(QStringLiteral("set")), Variant(QString()));
    QVERIFY(sun->GetAttribute(QStringLiteral("noon")).IsNull());
    document.SetOptions(TXMLDocument::DefaultOptions & ~TXMLDocOptions(doAttrNull));
    QCOMPARE(sun->GetAttribute(QStringLiteral("noon")), Variant(QString()));
    // The accessor never creates what it does not find; the binding's attribute list does.
    QVERIFY(!sun->XML().contains(QLatin1String("noon")));
}

void XmlTest::namespacedLookup()
{
    TXMLDocument document;
    loadText(document,
             R"(<root><p:place xmlns:p="urn:place"><name>buiten</name><p:name>binnen</p:name></p:place></root>)");
    const auto place = document.DocumentElement()->ChildNodes()->Nodes(0);
    QCOMPARE(place->NamespaceURI(), QStringLiteral("urn:place"));
    QCOMPARE(place->ChildNodes()->Nodes(QStringLiteral("name"))->Text(), QStringLiteral("binnen"));
    const auto created = place->ChildNodes()->Nodes(QStringLiteral("country"));
    QCOMPARE(created->NodeName(), QStringLiteral("p:country"));
    QCOMPARE(created->NamespaceURI(), QStringLiteral("urn:place"));
}

void XmlTest::interfaceQueries()
{
    TXMLDocument document;
    document.LoadFromFile(testData(QStringLiteral("forecast_full.xml")));
    const auto weatherdata = BindWeatherData(&document);
    const Ref<IXMLNode> asNode = weatherdata;
    QVERIFY(Supports<IXMLweatherdataType>(asNode));
    QVERIFY(!Supports<IXMLtimeType>(asNode));
    QVERIFY(!Supports<IXMLNodeCollection>(asNode));
    QVERIFY(Supports<IXMLNodeCollection>(weatherdata->Forecast()));
    QVERIFY(Supports<IXMLDocument>(static_cast<IXMLDocument *>(&document)));
    QVERIFY(!Supports<IXMLNode>(static_cast<IXMLDocument *>(&document)));
    QVERIFY(!Supports<IXMLNode>(static_cast<IInterface *>(nullptr)));
    // Asked for the root interface, each object answers with its own root sub-object.
    const auto root
        = [](IInterface *object) { return static_cast<IInterface *>(object->QueryInterface(IInterface::IID)); };
    QCOMPARE(root(asNode.get()), static_cast<IInterface *>(asNode.get()));
    QCOMPARE(root(weatherdata->ChildNodes().get()), static_cast<IInterface *>(weatherdata->ChildNodes().get()));
    QCOMPARE(root(static_cast<IXMLDocument *>(&document)), static_cast<IInterface *>(&document));
    // An identifier made elsewhere, not the interface's own object, is answered by its value.
    const QUuid copied = IXMLweatherdataType::IID;
    QVERIFY(asNode->QueryInterface(copied) != nullptr);
    QVERIFY(asNode->QueryInterface(QUuid(IXMLtimeType::IID)) == nullptr);
    // A text element is a plain node: asking it for a bound interface gives null, not an error.
    QVERIFY(!Supports<IXMLlocationType>(weatherdata->ChildNodes()->Nodes(QStringLiteral("credit"))));
}

void XmlTest::twoObjectsForOneElementAgree()
{
    // A plain object for the document element, then a bound one for the same element: a child
    // added through one is seen through the other, and not added a second time.
    TXMLDocument document;
    loadText(document, "<weatherdata><location><name>Utrecht</name></location></weatherdata>");
    const Ref<IXMLNode> plain = document.DocumentElement();
    QCOMPARE(plain->ChildNodes()->Count(), 1);
    const auto weatherdata = BindWeatherData(&document);
    QVERIFY(static_cast<IXMLNode *>(weatherdata.get()) != plain.get());
    weatherdata->SetCredit(QStringLiteral("bound"));
    QCOMPARE(plain->ChildNodes()->Count(), 2);
    QCOMPARE(plain->ChildNodes()->Nodes(QStringLiteral("credit"))->Text(), QStringLiteral("bound"));
    plain->ChildNodes()->Nodes(QStringLiteral("credit"))->SetText(QStringLiteral("plain"));
    QCOMPARE(weatherdata->Credit(), QStringLiteral("plain"));
    QCOMPARE(plain->XML().count(QLatin1String("<credit>")), 1);
    // The location object made before the addition is still the one the list gives.
    QCOMPARE(plain->ChildNodes()->Nodes(0)->ChildNodes()->Nodes(0)->Text(), QStringLiteral("Utrecht"));
}

void XmlTest::objectsFoundByNameAreTheListed()
{
    // Children looked up by name before their list is listed, more of them than are kept apart
    // from the listing, are the very objects the list then gives by name and by position; a
    // class registered after that makes new objects, of that class.
    TXMLDocument document;
    QByteArray xml = "<root>";
    for (int i = 0; i < 12; ++i)
        xml += "<c" + QByteArray::number(i) + "/>";
    loadText(document, xml + "text<a/></root>");
    const Ref<IXMLNode> root = document.DocumentElement();
    const Ref<IXMLNodeList> children = root->ChildNodes();
    const auto name = [](int i) { return QStringLiteral("c%1").arg(i); };
    std::vector<IXMLNode *> byName;
    for (int i = 0; i < 12; ++i)
        byName.push_back(children->Nodes(name(i)).get());
    const IXMLNode *a = children->Nodes(QStringLiteral("a")).get();
    for (int i = 0; i < 12; ++i)
        QCOMPARE(children->Nodes(name(i)).get(), byName[size_t(i)]);
    QCOMPARE(children->Count(), 14);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(children->Nodes(i).get(), byName[size_t(i)]);
    QCOMPARE(children->Nodes(13).get(), a);
    QVERIFY(!Supports<IFirst>(children->Nodes(QStringLiteral("a"))));

    // The same before any listing: a registration after a look-up by name.
    TXMLDocument second;
    loadText(second, "<root><a/></root>");
    const Ref<IXMLNode> secondRoot = second.DocumentElement();
    const QString tag = QStringLiteral("a");
    QVERIFY(!Supports<IFirst>(secondRoot->ChildNodes()->Nodes(tag)));
    dynamic_cast<TXMLNode &>(*secondRoot.get()).RegisterChildNode<TFirst>(tag);
    QVERIFY(Supports<IFirst>(secondRoot->ChildNodes()->Nodes(tag)));
    QVERIFY(Supports<IFirst>(secondRoot->ChildNodes()->Nodes(0)));
}

void XmlTest::nullReferenceRaises()
{
    const Ref<IXMLtimeType> none;
    QCOMPARE(resultOf([&] { return none->Day(); }), QStringLiteral("Access through a null interface reference"));
}

void XmlTest::itemTagMustBeSet()
{
    // A collection made for an element that no class was registered for keeps no item tag.
    class TUntagged : public TXMLNodeCollection
    {
    public:
        using TXMLNodeCollection::TXMLNodeCollection;
        Ref<IXMLNode> Add() { return AddItem(-1); }
    };
    TXMLDocument document;
    const Ref<IXMLNode> root = document.GetDocBinding(QStringLiteral("list"), &CreateNode<TUntagged>, QString());
    auto *untagged = dynamic_cast<TUntagged *>(root.get());
    QVERIFY(untagged);
    QCOMPARE(resultOf([&] { return untagged->Add()->NodeName(); }),
             QStringLiteral("ItemTag property is not initialized"));
    QCOMPARE(untagged->Count(), 0);
}

void XmlTest::attributesHaveNoChildrenOrAttributes()
{
    TXMLDocument document;
    loadText(document, R"(<weatherdata><sun rise="06:00"/></weatherdata>)");
    const auto sun = BindWeatherData(&document)->Sun();
    const auto rise = sun->AttributeNodes()->Nodes(QStringLiteral("rise"));
    QCOMPARE(rise->NodeType(), TNodeType::Attribute);
    QCOMPARE(resultOf([&] { return rise->ChildNodes()->Nodes(QStringLiteral("x"))->NodeName(); }),
             QStringLiteral("The attribute \"rise\" cannot have child nodes"));
    QCOMPARE(resultOf([&] {
                 rise->SetAttribute(QStringLiteral("x"), Variant(1));
                 return QString();
             }),
             QStringLiteral("\"rise\" is not an element and has no attributes"));
    QVERIFY(rise->GetAttribute(QStringLiteral("rise")).IsNull());
    QCOMPARE(sun->XML().trimmed(), QStringLiteral("<sun rise=\"06:00\" />"));
}

void XmlTest::attributeTextOnlyOfElements()
{
    // A node class's attribute accessor finds an element's attribute; on a text, which has
    // none, the attribute is neither found (not the element's) nor made, on every read.
    TXMLDocument document;
    loadText(document, R"(<r a="1">t</r>)");
    const Ref<IXMLNode> element = document.DocumentElement();
    QCOMPARE(dynamic_cast<TXMLNode &>(*element.get()).AttributeText("a"), QStringLiteral("1"));
    auto &text = dynamic_cast<TXMLNode &>(*element->ChildNodes()->Nodes(0).get());
    for (int read = 0; read < 2; ++read) {
        QCOMPARE(resultOf([&] { return text.AttributeText("a"); }),
                 QStringLiteral("\"#text\" is not an element and has no attributes"));
    }
    QCOMPARE(element->XML().trimmed(), QStringLiteral("<r a=\"1\">t</r>"));
}

void XmlTest::childClassesAsRegistered()
{
    // Documents of five root classes in turn, whose registrations begin alike, one by one or
    // by table: each element's object is of the class its parent's class registered last for
    // its tag, in every document.
    struct Root
    {
        NodeFactory factory;
        const char *classes; // of a, b and c: 1 TFirst, 2 TSecond, 0 neither
    };
    const Root roots[] = {{&CreateNode<TRootOne>, "210"},
                          {&CreateNode<TRootTwo>, "100"},
                          {&CreateNode<TRootThree>, "102"},
                          {&CreateNode<TRootFour>, "210"},
                          {&CreateNode<TRootFive>, "121"}};
    for (int round = 0; round < 3; ++round) {
        for (const Root &root : roots) {
            TXMLDocument document;
            loadText(document, "<root><a/><b/><c/></root>");
            const Ref<IXMLNode> element = document.GetDocBinding(QStringLiteral("root"), root.factory, QString());
            for (int i = 0; i < 3; ++i) {
                const Ref<IXMLNode> child = element->ChildNodes()->Nodes(QString(QLatin1Char(char('a' + i))));
                const char made = Supports<IFirst>(child) ? '1' : Supports<ISecond>(child) ? '2' : '0';
                QCOMPARE(made, root.classes[i]);
            }
        }
    }
    // A prefixed element looked up by its qualified name, the tag of a registration that a later
    // one for its local name overrides.
    TXMLDocument document;
    loadText(document, "<root><p:a/></root>");
    const Ref<IXMLNode> element = document.GetDocBinding(QStringLiteral("root"), &CreateNode<TRootPrefixed>, QString());
    QVERIFY(Supports<ISecond>(element->ChildNodes()->Nodes(QStringLiteral("p:a"))));
}

void XmlTest::lookUpsFollowChanges()
{
    TXMLDocument document;
    loadText(document, "<r><y>2</y><x>1</x></r>");
    const Ref<IXMLNodeList> children = document.DocumentElement()->ChildNodes();
    const QString x = QStringLiteral("x");
    QCOMPARE(children->Nodes(x)->Text(), QStringLiteral("1"));
    // A new first x: the same name now means it.
    document.DocumentElement()->AddChild(x, 0)->SetText(QStringLiteral("0"));
    QCOMPARE(children->Nodes(x)->Text(), QStringLiteral("0"));
    // Names made and freed one after the other, often at the same address: each finds its own.
    for (int i = 0; i < 20; ++i) {
        const char *name = i % 2 ? "y" : "x";
        const QString made = QString::fromLatin1(name);
        QCOMPARE(children->Nodes(made)->NodeName(), made);
    }
}

void XmlTest::namesOverOneBufferAreTheirOwn()
{
    // Names that share one buffer, written over from one look-up to the next (QString's raw
    // data, as a caller may pass them): each finds its own node, or none.
    TXMLDocument document;
    loadText(document, R"(<r p="1" q="2"><alpha/><gamma/></r>)");
    const Ref<IXMLNodeList> children = document.DocumentElement()->ChildNodes();
    const Ref<IXMLNodeList> attributes = document.DocumentElement()->AttributeNodes();
    char16_t buffer[5];
    const auto over = [&buffer](std::u16string_view text) {
        std::copy(text.begin(), text.end(), buffer);
        return QString::fromRawData(reinterpret_cast<const QChar *>(buffer), qsizetype(text.size()));
    };
    QCOMPARE(children->Nodes(over(u"gamma"))->NodeName(), QStringLiteral("gamma"));
    QCOMPARE(children->Nodes(over(u"alpha"))->NodeName(), QStringLiteral("alpha"));
    QVERIFY(!children->FindNode(over(u"delta")));
    QCOMPARE(attributes->Nodes(over(u"p"))->Text(), QStringLiteral("1"));
    QCOMPARE(attributes->Nodes(over(u"q"))->Text(), QStringLiteral("2"));
}

void XmlTest::namespaceDeclarationsChangedCount_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<bool>("foundBefore");
    // In the child list of p:s (in urn:a) only children in urn:a count: a declaration changed
    // through its attribute node, or made later through the attribute list, moves q:x out or in.
    const QByteArray both = R"(<r xmlns:p="urn:a" xmlns:q="urn:a"><p:s><q:x>1</q:x></p:s></r>)";
    QTest::newRow("SetText") << both << "SetText"
                             << "urn:b" << true;
    QTest::newRow("SetNodeValue") << both << "SetNodeValue"
                                  << "urn:b" << true;
    QTest::newRow("made through the attribute list")
        << QByteArray(R"(<r xmlns:p="urn:a"><p:s><q:x>1</q:x></p:s></r>)") << "SetText"
        << "urn:a" << false;
    QTest::newRow("made in a document that declared none") << QByteArray("<r><s><q:x>1</q:x></s></r>") << "SetText"
                                                           << "urn:a" << true;
}

void XmlTest::namespaceDeclarationsChangedCount()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, route);
    QFETCH(QString, declared);
    QFETCH(bool, foundBefore);
    TXMLDocument document;
    loadText(document, xml);
    const Ref<IXMLNode> root = document.DocumentElement();
    const Ref<IXMLNode> s = root->ChildNodes()->Nodes(0);
    const Ref<IXMLNode> x = s->ChildNodes()->Nodes(0);
    QCOMPARE(bool(s->ChildNodes()->FindNode(QStringLiteral("x"))), foundBefore);
    const Ref<IXMLNode> declaration = root->AttributeNodes()->Nodes(QStringLiteral("xmlns:q"));
    if (route == QLatin1String("SetNodeValue"))
        declaration->SetNodeValue(Variant(declared));
    else
        declaration->SetText(declared);
    QCOMPARE(x->NamespaceURI(), declared);
    const bool inScope = s->NamespaceURI().isEmpty() || s->NamespaceURI() == declared;
    QCOMPARE(s->ChildNodes()->FindNode(QStringLiteral("x")).get(), inScope ? x.get() : nullptr);
    // A default namespace declared later puts the root in it.
    root->AttributeNodes()->Nodes(QStringLiteral("xmlns"))->SetText(QStringLiteral("urn:d"));
    QCOMPARE(root->NamespaceURI(), QStringLiteral("urn:d"));
}

void XmlTest::xmlPrefixWithoutDeclarations()
{
    // The prefix "xml" is bound by XML itself, also in a document that declares no namespace.
    TXMLDocument document;
    loadText(document, R"(<r xml:lang="nl"><xml:note/></r>)");
    const Ref<IXMLNode> lang = document.DocumentElement()->AttributeNodes()->Nodes(QStringLiteral("xml:lang"));
    QCOMPARE(lang->NamespaceURI(), QStringLiteral("http://www.w3.org/XML/1998/namespace"));
    QCOMPARE(document.DocumentElement()->ChildNodes()->Nodes(0)->NamespaceURI(),
             QStringLiteral("http://www.w3.org/XML/1998/namespace"));
    QCOMPARE(document.DocumentElement()->NamespaceURI(), QString());
}

void XmlTest::attributeReadsAgree_data()
{
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QString>("day");
    QTest::newRow("one") << QByteArray(R"(<time day="a"/>)") << QStringLiteral("a");
    QTest::newRow("qualified before local") << QByteArray(R"(<time p:day="b" day="a"/>)") << QStringLiteral("a");
    QTest::newRow("local alone") << QByteArray(R"(<time p:day="b" night="c"/>)") << QStringLiteral("b");
    QTest::newRow("first local") << QByteArray(R"(<time p:day="b" q:day="c"/>)") << QStringLiteral("b");
    QTest::newRow("among others") << QByteArray(R"(<time d="x" da="y" day="a" days="z"/>)") << QStringLiteral("a");
    QTest::newRow("missing, made empty") << QByteArray(R"(<time night="c"/>)") << QString();
}

void XmlTest::attributeReadsAgree()
{
    // A property's first read of an element's attributes and the reads after it (through the
    // attribute list) find the same attribute.
    QFETCH(QByteArray, time);
    QFETCH(QString, day);
    TXMLDocument document;
    loadText(document, "<weatherdata><forecast>" + time + "</forecast></weatherdata>");
    const auto first = BindWeatherData(&document)->Forecast()->Time(0);
    for (int read = 0; read < 3; ++read)
        QCOMPARE(first->Day(), day);
}

void XmlTest::attributeReadAfterAddition()
{
    // What a read remembers of an element's attributes holds only until an attribute is added:
    // the one added by its qualified name then comes before the one read by its local name,
    // whichever object of the element added it (here one made before the document was bound).
    TXMLDocument document;
    loadText(document, R"(<weatherdata><forecast><time p:day="b"/></forecast></weatherdata>)");
    const Ref<IXMLNode> plainTime = document.DocumentElement()->ChildNodes()->Nodes(0)->ChildNodes()->Nodes(0);
    const Ref<IXMLtimeType> time = BindWeatherData(&document)->Forecast()->Time(0);
    QCOMPARE(time->Day(), QStringLiteral("b"));
    QCOMPARE(time->Day(), QStringLiteral("b"));
    plainTime->SetAttribute(QStringLiteral("day"), Variant(QStringLiteral("a")));
    QCOMPARE(time->Day(), QStringLiteral("a"));
    time->SetDay(QStringLiteral("c"));
    QCOMPARE(time->Day(), QStringLiteral("c"));
    QCOMPARE(plainTime->GetAttribute(QStringLiteral("day")).ToText(), QStringLiteral("c"));
}

// Names beyond short ASCII ones, as the first read of an attribute meets them.
constexpr char longName[] = "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn";
struct AttributeRow
{
    const char *row;
    QByteArray attributes;
    XMLName name;
    const char *value;
};
const AttributeRow attributeRows[] = {
    {"ASCII", R"(d="1" da="2")", "da", "2"},
    {"not ASCII", "d\xc3\xa1g=\"3\"", "d\xc3\xa1g", "3"},
    // (U+0141 is not "A" in the document's bytes, though its low byte is)
    {"not ASCII, beside its low bytes", "dAg=\"0\" d\xc5\x81g=\"9\"", "d\xc5\x81g", "9"},
    {"not ASCII, by local name", "x=\"0\" p:d\xc3\xa1g=\"4\"", "d\xc3\xa1g", "4"},
    {"long", QByteArray("a=\"0\" ") + longName + "=\"5\"", longName, "5"},
    {"long, by local name", QByteArray("p:") + longName + "=\"6\"", longName, "6"},
    {"qualified, prefixed", R"(x="1" p:x="7")", "p:x", "7"},
    {"qualified before local", R"(p:x="1" x="8")", "x", "8"},
};

void XmlTest::attributeTextByAnyName_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(std::size(attributeRows)); ++row)
        QTest::newRow(attributeRows[row].row) << row;
}

void XmlTest::attributeTextByAnyName()
{
    QFETCH(int, row);
    const AttributeRow &attribute = attributeRows[row];
    TXMLDocument document;
    loadText(document, "<e " + attribute.attributes + "/>");
    const Ref<IXMLNode> element = document.DocumentElement();
    auto *node = dynamic_cast<TXMLNode *>(element.get());
    QVERIFY(node);
    for (int read = 0; read < 2; ++read)
        QCOMPARE(node->AttributeText(attribute.name), QString::fromUtf8(attribute.value));
    // The same as the attribute list gives by the name's text.
    QCOMPARE(element->AttributeNodes()->Nodes(attribute.name.Text())->Text(), QString::fromUtf8(attribute.value));
}

QTEST_GUILESS_MAIN(XmlTest)
#include "tst_xml.moc"
