// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The XML layer against an oracle: random small documents (namespaces declared and not,
// prefixes, attributes, repeated names), random sequences of look-ups and edits through the
// layer's public interface, and after every step each answer compared with what a reference
// model computes from pugixml's reading of the document's XML() afresh. A look-up remembered
// past a change, or a namespace taken from the wrong place, shows as a difference here.

#include "core/platform/interface.h"
#include "core/platform/variant.h"
#include "core/platform/xml_document.h"
#include "core/platform/xml_node.h"
#include "core_test_support.h"

#include <QRandomGenerator>

#include <pugixml.hpp>

#include <cstring>
#include <sstream>
#include <vector>

namespace {
const char *const elementNames[] = {"a", "b", "p:a", "q:a", "p:b", "c"};
const char *const attributeNames[] = {"x", "y", "p:x", "q:y", "xml:lang", "xmlns:p", "xmlns:q", "xmlns"};
const char *const values[] = {"urn:1", "urn:2", "", "t"};
// What is looked up among the children: the names above, and names that none has.
const char *const lookedUp[] = {"a", "b", "p:a", "q:a", "p:b", "c", "d", "r:a"};

template<size_t N>
const char *pick(QRandomGenerator &random, const char *const (&from)[N])
{
    return from[random.bounded(int(N))];
}

// A random element: a few attributes, and either one text or a few child elements.
void appendRandom(pugi::xml_node parent, QRandomGenerator &random, int depth)
{
    pugi::xml_node element = parent.append_child(pick(random, elementNames));
    for (int i = random.bounded(3); i > 0; --i) {
        const char *name = pick(random, attributeNames);
        if (!element.attribute(name))
            element.append_attribute(name).set_value(pick(random, values));
    }
    if (depth == 0 || random.bounded(4) == 0) {
        if (random.bounded(2))
            element.text().set("t");
        return;
    }
    for (int i = 1 + random.bounded(3); i > 0; --i)
        appendRandom(element, random, depth - 1);
}

// --- the reference model, on pugixml's reading of the layer's XML() ---

QByteArray prefixOf(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? QByteArray(name, int(colon - name)) : QByteArray();
}

const char *localOf(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

QString namespaceOfPrefix(pugi::xml_node element, const QByteArray &prefix)
{
    if (prefix == "xml")
        return QStringLiteral("http://www.w3.org/XML/1998/namespace");
    const QByteArray declaration = prefix.isEmpty() ? QByteArray("xmlns") : "xmlns:" + prefix;
    for (pugi::xml_node n = element; n.type() == pugi::node_element; n = n.parent()) {
        if (const pugi::xml_attribute a = n.attribute(declaration.constData()))
            return QString::fromUtf8(a.value());
    }
    return {};
}

QString modelNamespace(pugi::xml_node element)
{
    return namespaceOfPrefix(element, prefixOf(element.name()));
}

QString modelAttributeNamespace(pugi::xml_node element, pugi::xml_attribute attribute)
{
    const QByteArray prefix = prefixOf(attribute.name());
    return prefix.isEmpty() ? QString() : namespaceOfPrefix(element, prefix);
}

// The index FindNode(name) gives in the element's child list: the first element whose
// qualified name is `name`, else the first whose local name is, only those in the element's
// namespace counting when it has one; -1 for none.
int modelFindChild(pugi::xml_node element, const QByteArray &name)
{
    const QString required = modelNamespace(element);
    for (int pass = 0; pass < 2; ++pass) {
        int index = 0;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling(), ++index) {
            if (child.type() != pugi::node_element)
                continue;
            const char *compared = pass == 0 ? child.name() : localOf(child.name());
            if ((pass == 0 || compared != child.name()) && name == compared
                && (required.isEmpty() || modelNamespace(child) == required))
                return index;
        }
    }
    return -1;
}

int modelFindAttribute(pugi::xml_node element, const QByteArray &name)
{
    for (int pass = 0; pass < 2; ++pass) {
        int index = 0;
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute(), ++index) {
            const char *compared = pass == 0 ? a.name() : localOf(a.name());
            if ((pass == 0 || compared != a.name()) && name == compared)
                return index;
        }
    }
    return -1;
}

// --- the layer's answers ---

int indexIn(const Ref<IXMLNodeList> &list, const Ref<IXMLNode> &node)
{
    if (!node)
        return -1;
    for (int i = 0; i < list->Count(); ++i) {
        if (list->Nodes(i).get() == node.get())
            return i;
    }
    return -2; // a node that is not in the list at all
}

// The elements of both, in document order, side by side.
void elementsOf(const Ref<IXMLNode> &node, pugi::xml_node model,
                std::vector<std::pair<Ref<IXMLNode>, pugi::xml_node>> &all)
{
    all.emplace_back(node, model);
    const Ref<IXMLNodeList> children = node->ChildNodes();
    pugi::xml_node child = model.first_child();
    for (int i = 0; i < children->Count() && child; ++i, child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            elementsOf(children->Nodes(i), child, all);
    }
}
} // namespace

class XmlDifferentialTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layerAgreesWithTheModel();
};

void XmlDifferentialTest::layerAgreesWithTheModel()
{
    QRandomGenerator random(20270103);
    constexpr int sequences = 2000;
    constexpr int steps = 12;
    int compared = 0;
    for (int sequence = 0; sequence < sequences; ++sequence) {
        pugi::xml_document source;
        appendRandom(source, random, 3);
        std::ostringstream written;
        source.save(written, "", pugi::format_raw | pugi::format_no_declaration);
        const QByteArray start = QByteArray::fromStdString(written.str());
        TXMLDocument document;
        loadText(document, start);
        for (int step = 0; step < steps; ++step) {
            // The document as the layer now holds it, read afresh by pugixml.
            const QByteArray xml = document.DocumentElement()->XML().toUtf8();
            pugi::xml_document model;
            QVERIFY2(model.load_buffer(xml.constData(), size_t(xml.size())), xml.constData());
            std::vector<std::pair<Ref<IXMLNode>, pugi::xml_node>> elements;
            elementsOf(document.DocumentElement(), model.document_element(), elements);
            const auto &[node, element] = elements[size_t(random.bounded(int(elements.size())))];
            const QByteArray context = "sequence " + QByteArray::number(sequence) + " step " + QByteArray::number(step)
                + " in " + start + " now " + xml + " at " + element.name();
            switch (random.bounded(6)) {
            case 0: { // a child looked up
                const QByteArray name = pick(random, lookedUp);
                QVERIFY2(indexIn(node->ChildNodes(), node->ChildNodes()->FindNode(QString::fromUtf8(name)))
                             == modelFindChild(element, name),
                         (context + " looking up " + name).constData());
                break;
            }
            case 1: { // an attribute looked up, and its namespace
                const QByteArray name = pick(random, attributeNames);
                const Ref<IXMLNode> found = node->AttributeNodes()->FindNode(QString::fromUtf8(name));
                const int index = modelFindAttribute(element, name);
                QVERIFY2(indexIn(node->AttributeNodes(), found) == index, context.constData());
                if (found) {
                    pugi::xml_attribute a = element.first_attribute();
                    for (int i = 0; i < index; ++i)
                        a = a.next_attribute();
                    QVERIFY2(found->NamespaceURI() == modelAttributeNamespace(element, a), context.constData());
                    QVERIFY2(found->Text() == QString::fromUtf8(a.value()), context.constData());
                }
                break;
            }
            case 2: // the element's namespace
                QVERIFY2(node->NamespaceURI() == modelNamespace(element), context.constData());
                break;
            case 3: { // an attribute's value changed through its node (a declaration among them)
                const Ref<IXMLNode> found
                    = node->AttributeNodes()->FindNode(QString::fromUtf8(pick(random, attributeNames)));
                if (found)
                    found->SetText(QString::fromUtf8(pick(random, values)));
                break;
            }
            case 4: // an attribute set or made
                node->SetAttribute(QString::fromUtf8(pick(random, attributeNames)),
                                   Variant(QString::fromUtf8(pick(random, values))));
                break;
            case 5: // a child element added, where the element holds no text
                if (!element.first_child() || element.first_child().type() == pugi::node_element)
                    node->AddChild(QString::fromUtf8(pick(random, elementNames)));
                break;
            }
            ++compared;
            if (QTest::currentTestFailed()) {
                qWarning("%s", context.constData());
                return;
            }
        }
    }
    QCOMPARE(compared, sequences * steps);
}

QTEST_GUILESS_MAIN(XmlDifferentialTest)
#include "tst_xml_differential.moc"
