// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// The XML layer against a reference model, one step at a time: random small documents
// (namespaces declared and not, prefixes, attributes, repeated names) and random look-ups and
// edits through the layer's public interface, each answer compared with what the model computes
// from pugixml's reading of the document's XML() afresh. The choices come from a seeded
// generator (tst_xml_differential) or from a fuzzer's bytes (fuzz_xml_sequences).

#include "core/platform/interface.h"
#include "core/platform/variant.h"
#include "core/platform/xml_document.h"
#include "core/platform/xml_node.h"

#include <pugixml.hpp>

#include <cstring>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

namespace xml_model {
/// One choice among `count` (0 to count - 1).
using Choose = std::function<int(int count)>;

const char *const elementNames[] = {"a", "b", "p:a", "q:a", "p:b", "c"};
const char *const attributeNames[] = {"x", "y", "p:x", "q:y", "xml:lang", "xmlns:p", "xmlns:q", "xmlns"};
const char *const values[] = {"urn:1", "urn:2", "", "t"};
// What is looked up among the children: the names above, and names that none has; the same as
// a node class's properties name them.
const char *const lookedUp[] = {"a", "b", "p:a", "q:a", "p:b", "c", "d", "r:a"};
constexpr XMLName lookedUpLiterals[] = {"a", "b", "p:a", "q:a", "p:b", "c", "d", "r:a"};
constexpr XMLName attributeLiterals[] = {"x", "y", "p:x", "q:y", "xml:lang", "xmlns:p", "xmlns:q", "xmlns"};

template<size_t N>
const char *pick(const Choose &choose, const char *const (&from)[N])
{
    return from[choose(int(N))];
}

/// A random element below `parent`: a few attributes, and either one text or a few child
/// elements, `depth` levels at most.
inline void AppendRandom(pugi::xml_node parent, const Choose &choose, int depth)
{
    pugi::xml_node element = parent.append_child(pick(choose, elementNames));
    for (int i = choose(3); i > 0; --i) {
        const char *name = pick(choose, attributeNames);
        if (!element.attribute(name))
            element.append_attribute(name).set_value(pick(choose, values));
    }
    if (depth == 0 || choose(4) == 0) {
        if (choose(2))
            element.text().set("t");
        return;
    }
    for (int i = 1 + choose(3); i > 0; --i)
        AppendRandom(element, choose, depth - 1);
}

/// A random document, as text without blanks between its elements.
inline QByteArray RandomDocument(const Choose &choose)
{
    pugi::xml_document source;
    AppendRandom(source, choose, 3);
    std::ostringstream written;
    source.save(written, "", pugi::format_raw | pugi::format_no_declaration);
    return QByteArray::fromStdString(written.str());
}

// --- the reference model, on pugixml's reading of the layer's XML() ---

inline QByteArray prefixOf(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? QByteArray(name, int(colon - name)) : QByteArray();
}

inline const char *localOf(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

inline QString namespaceOfPrefix(pugi::xml_node element, const QByteArray &prefix)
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

inline QString modelNamespace(pugi::xml_node element)
{
    return namespaceOfPrefix(element, prefixOf(element.name()));
}

inline QString modelAttributeNamespace(pugi::xml_node element, pugi::xml_attribute attribute)
{
    const QByteArray prefix = prefixOf(attribute.name());
    return prefix.isEmpty() ? QString() : namespaceOfPrefix(element, prefix);
}

// The index FindNode(name) gives in the element's child list: the first element whose
// qualified name is `name`, else the first whose local name is, only those in the element's
// namespace counting when it has one; -1 for none.
inline int modelFindChild(pugi::xml_node element, const QByteArray &name)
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

inline int modelFindAttribute(pugi::xml_node element, const QByteArray &name)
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

inline int indexIn(const Ref<IXMLNodeList> &list, const Ref<IXMLNode> &node)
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
inline void elementsOf(const Ref<IXMLNode> &node, pugi::xml_node model,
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

/// One random step on `document`: a look-up compared with the model, or an edit made. Returns
/// what differed, empty when the layer agreed.
inline QString Step(TXMLDocument &document, const Choose &choose)
{
    const QByteArray xml = document.DocumentElement()->XML().toUtf8();
    pugi::xml_document model;
    if (!model.load_buffer(xml.constData(), size_t(xml.size())))
        return QStringLiteral("XML() is no document: ") + QString::fromUtf8(xml);
    std::vector<std::pair<Ref<IXMLNode>, pugi::xml_node>> elements;
    elementsOf(document.DocumentElement(), model.document_element(), elements);
    const auto &chosen = elements[size_t(choose(int(elements.size())))];
    const Ref<IXMLNode> &node = chosen.first;
    const pugi::xml_node element = chosen.second;
    const auto differs = [&](const QByteArray &what) {
        return QString::fromUtf8(what + " differs at " + element.name() + " in " + xml);
    };
    switch (choose(8)) {
    case 0: { // a child looked up
        const QByteArray name = pick(choose, lookedUp);
        if (indexIn(node->ChildNodes(), node->ChildNodes()->FindNode(QString::fromUtf8(name)))
            != modelFindChild(element, name))
            return differs("the child " + name);
        break;
    }
    case 1: { // an attribute looked up, its namespace and its value
        const QByteArray name = pick(choose, attributeNames);
        const Ref<IXMLNode> found = node->AttributeNodes()->FindNode(QString::fromUtf8(name));
        const int index = modelFindAttribute(element, name);
        if (indexIn(node->AttributeNodes(), found) != index)
            return differs("the attribute " + name);
        if (found) {
            pugi::xml_attribute a = element.first_attribute();
            for (int i = 0; i < index; ++i)
                a = a.next_attribute();
            if (found->NamespaceURI() != modelAttributeNamespace(element, a))
                return differs("the namespace of the attribute " + name);
            if (found->Text() != QString::fromUtf8(a.value()))
                return differs("the value of the attribute " + name);
        }
        break;
    }
    case 2: // the element's namespace
        if (node->NamespaceURI() != modelNamespace(element))
            return differs("the namespace");
        break;
    case 3: { // an attribute's value changed through its node (a declaration among them)
        if (const Ref<IXMLNode> found
            = node->AttributeNodes()->FindNode(QString::fromUtf8(pick(choose, attributeNames))))
            found->SetText(QString::fromUtf8(pick(choose, values)));
        break;
    }
    case 4: // an attribute set or made
        node->SetAttribute(QString::fromUtf8(pick(choose, attributeNames)),
                           Variant(QString::fromUtf8(pick(choose, values))));
        break;
    case 5: // a child element added, where the element holds no text
        if (!element.first_child() || element.first_child().type() == pugi::node_element)
            node->AddChild(QString::fromUtf8(pick(choose, elementNames)));
        break;
    case 6: { // a child read as a property reads it: the first of the name, else one made at the end
        const int which = choose(int(std::size(lookedUp)));
        const int index = modelFindChild(element, lookedUp[which]);
        if (index < 0 && element.first_child().type() == pugi::node_pcdata)
            break; // (a child made beside a text: no longer a document the model reads alike)
        const IXMLNode *read = &dynamic_cast<TXMLNode &>(*node.get()).ChildNode(lookedUpLiterals[which]);
        const Ref<IXMLNodeList> children = node->ChildNodes();
        if (read != children->Nodes(index < 0 ? children->Count() - 1 : index).get())
            return differs(QByteArray("the child read as a property, ") + lookedUp[which]);
        break;
    }
    case 7: { // an attribute read as a property reads it: its value, else empty, made
        const int which = choose(int(std::size(attributeNames)));
        const int index = modelFindAttribute(element, attributeNames[which]);
        pugi::xml_attribute a = element.first_attribute();
        for (int i = 0; i < index; ++i)
            a = a.next_attribute();
        const QString read = dynamic_cast<TXMLNode &>(*node.get()).AttributeText(attributeLiterals[which]);
        if (read != QString::fromUtf8(index < 0 ? "" : a.value()))
            return differs(QByteArray("the attribute read as a property, ") + attributeNames[which]);
        break;
    }
    }
    return {};
}
} // namespace xml_model
