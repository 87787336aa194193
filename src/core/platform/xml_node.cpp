// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/xml_node.h"

#include "core/internal/xml_node_list.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
// pugixml may hand over the printed XML in several pieces, so each call appends and the text is
// complete only once print has returned.
struct StringWriter : pugi::xml_writer
{
    std::string text;
    void write(const void *data, size_t size) override { text.append(static_cast<const char *>(data), size); }
};
} // namespace

// --- names ---

namespace xml {
// The result is a copy and is empty when there is no colon: "a:b" gives "a", and "b" gives an
// empty prefix, which namespaceOfPrefix takes to mean the default namespace.
QByteArray prefixPart(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? QByteArray(name, colon - name) : QByteArray();
}

QString namespaceOfPrefix(pugi::xml_node element, const QByteArray &prefix)
{
    if (prefix == "xml")
        return QStringLiteral("http://www.w3.org/XML/1998/namespace");
    const QByteArray declaration = prefix.isEmpty() ? QByteArray("xmlns") : "xmlns:" + prefix;
    // The search goes from the element outwards and ends at the first parent that is not an
    // element, which is the document node for a rooted element. The nearest declaration wins, so
    // an inner xmlns:p hides an outer one.
    for (pugi::xml_node n = element; n.type() == pugi::node_element; n = n.parent()) {
        // The test is for the attribute's presence, not for a value: an inner xmlns="" ends the
        // search with an empty namespace instead of letting an outer default through.
        if (const pugi::xml_attribute a = n.attribute(declaration.constData()))
            return QString::fromUtf8(a.value());
    }
    return {};
}

QString namespaceOfElement(pugi::xml_node element)
{
    return namespaceOfPrefix(element, prefixPart(element.name()));
}

} // namespace xml

using namespace xml;

// --- the store ---

XMLDocumentData::~XMLDocumentData()
{
    // Objects go in the reverse of the order in which KeepNodeObject listed them. The destructor
    // is called directly, without delete, because their memory comes from the document's own
    // store.
    for (auto object = objects.rbegin(); object != objects.rend(); ++object)
        (*object)->~TXMLNode();
}

ChildClassTable::ChildClassTable(std::initializer_list<Registration> registrations)
{
    classes_.reserve(registrations.size());
    for (const Registration &registration : registrations) {
        const char *tag = registration.tagName.Utf8();
        // The tag is not copied: the byte array points at the literal's characters, which last as
        // long as the program. Its length is measured once here.
        classes_.push_back({QByteArray::fromRawData(tag, qsizetype(std::strlen(tag))), registration.factory,
                            registration.namespaceURI});
    }
}

QString NamespaceOf(const XMLDocumentData &document, pugi::xml_node node, pugi::xml_attribute attribute)
{
    // Without declarations only the prefix "xml" has one, bound by XML itself.
    if (!document.namespaces) {
        // Nodes that are neither attributes nor elements get an empty name here and so no prefix,
        // which leaves their namespace empty.
        const char *name = attribute ? attribute.name() : node.type() == pugi::node_element ? node.name() : "";
        return prefixPart(name) == "xml" ? namespaceOfPrefix(node, "xml") : QString();
    }
    if (attribute) {
        // An attribute without a prefix is in no namespace, whatever its element's is.
        const QByteArray prefix = prefixPart(attribute.name());
        // For an attribute node, the node passed in is its element, so declarations on that same
        // element count for the attribute's prefix too.
        return prefix.isEmpty() ? QString() : namespaceOfPrefix(node, prefix);
    }
    return node.type() == pugi::node_element ? namespaceOfElement(node) : QString();
}

void *AllocateNodeObject(const XMLNodeInit &init, size_t size, size_t alignment)
{
    return init.document->Allocate(size, alignment);
}

void KeepNodeObject(const XMLNodeInit &init, TXMLNode *object)
{
    // CreateNode calls this before AfterConstruction, so the list also holds objects whose
    // AfterConstruction raised. The order of this list decides the order of destruction.
    init.document->objects.push_back(object);
}

// --- TXMLNode ---

pugi::xml_node TXMLNode::Node() const
{
    return Handle(node_);
}

pugi::xml_attribute TXMLNode::Attribute() const
{
    return Handle(attribute_);
}

TXMLNode::~TXMLNode()
{
    // A list exists only if Children() or Attributes() was called. The node destroys its own
    // lists, which is why the store's object list needs no entry for them.
    if (children_)
        children_->~TXMLNodeList();
    if (attributes_)
        attributes_->~TXMLNodeList();
}

void *TXMLNode::QueryInterface(const QUuid &iid)
{
    // The cast comes before the conversion to void*, because with virtual bases the interface part
    // can lie at another address than the object. Query casts the pointer straight back to the
    // same interface, so it must be exactly that part's address.
    if (IsInterface(iid, IXMLNode::IID))
        return static_cast<IXMLNode *>(this);
    if (IsInterface(iid, IInterface::IID))
        return static_cast<IInterface *>(this);
    return nullptr;
}

void TXMLNode::AddRef() noexcept
{
    // Nodes have no count of their own. A reference to any one of them holds the whole document,
    // and with it the parents and lists this node relies on.
    document_->AddRef();
}

void TXMLNode::Release() noexcept
{
    document_->Release();
}

TXMLNodeList &TXMLNode::Children()
{
    if (!children_)
        children_ = TXMLNodeList::Make(*this, TXMLNodeList::Kind::Children);
    return *children_;
}

TXMLNodeList &TXMLNode::Attributes()
{
    if (!attributes_)
        attributes_ = TXMLNodeList::Make(*this, TXMLNodeList::Kind::Attributes);
    return *attributes_;
}

TXMLNode &TXMLNode::ChildNode(XMLName tagName)
{
    TXMLNodeList &children = Children();
    // A remembered answer may carry an attribute but no object, so the object is tested as well
    // before it is used.
    if (const TXMLNodeList::Answer *remembered = children.Recall(tagName); remembered && remembered->object)
        return *remembered->object;
    return *children.ObjectFor(tagName);
}

QString TXMLNode::AttributeText(XMLName name)
{
    return QString::fromUtf8(AttributeUtf8(name));
}

const char *TXMLNode::AttributeUtf8(XMLName name)
{
    if (const TXMLNodeList::Answer *remembered = Attributes().Recall(name); remembered && remembered->attribute)
        return Handle(remembered->attribute).value();
    return FindAttribute(name).value();
}

pugi::xml_attribute TXMLNode::FindAttribute(XMLName name)
{
    // An element's few attributes are searched where they stand, as the list would search them:
    // the first of the qualified name, else the first of the local name.
    TXMLNodeList &attributes = Attributes();
    if (!attribute_) { // (only an element has attributes, a text or the document none)
        pugi::xml_attribute_struct *found = Raw(Node().attribute(name.Utf8()));
        // This pass runs only when no attribute has the full name. Asked for "id" with only "x:id"
        // present, it finds "x:id" by its local part; names without a prefix are skipped, as the
        // full comparison has already ruled them out.
        for (pugi::xml_attribute a = Node().first_attribute(); Raw(a) && !found; a = a.next_attribute()) {
            const char *local = localPart(a.name());
            found = local != a.name() && std::strcmp(local, name.Utf8()) == 0 ? Raw(a) : nullptr;
        }
        if (found) {
            // Only the attribute is remembered, with a null object, since reading a value needs no
            // node object. The next AttributeUtf8 for this name can then answer from Recall.
            attributes.Remember(name, {nullptr, found});
            return Handle(found);
        }
    }
    // None of that name: made empty, or raising, as the list does.
    return attributes.AttributeAt(attributes.OrMade(-1, name.Text()));
}

TNodeType TXMLNode::NodeType() const
{
    // The attribute is tested before the node's type, because an attribute node also holds its
    // element and would otherwise report itself as an Element.
    if (attribute_)
        return TNodeType::Attribute;
    switch (Node().type()) {
    case pugi::node_element:
        return TNodeType::Element;
    case pugi::node_pcdata:
        return TNodeType::Text;
    case pugi::node_cdata:
        return TNodeType::CData;
    case pugi::node_document:
        return TNodeType::Document;
    // Comments, processing instructions, declarations and document types end up here, as does a
    // null node.
    default:
        return TNodeType::Other;
    }
}

QString TXMLNode::NodeName() const
{
    switch (NodeType()) {
    case TNodeType::Attribute:
        return QString::fromUtf8(Attribute().name());
    case TNodeType::Text:
        return QStringLiteral("#text");
    case TNodeType::CData:
        return QStringLiteral("#cdata-section");
    case TNodeType::Document:
        return QStringLiteral("#document");
    default:
        return QString::fromUtf8(Node().name());
    }
}

QString TXMLNode::LocalName() const
{
    if (attribute_)
        return QString::fromUtf8(localPart(Attribute().name()));
    if (Node().type() == pugi::node_element)
        return QString::fromUtf8(localPart(Node().name()));
    return NodeName();
}

QString TXMLNode::NamespaceURI() const
{
    return NamespaceOf(*document_, Node(), Attribute());
}

Ref<IXMLNodeList> TXMLNode::ChildNodes()
{
    return Ref<IXMLNodeList>(&Children());
}

Ref<IXMLNodeList> TXMLNode::AttributeNodes()
{
    return Ref<IXMLNodeList>(&Attributes());
}

QString TXMLNode::Text()
{
    if (attribute_)
        return QString::fromUtf8(Attribute().value());
    if (Node().type() == pugi::node_element) {
        // The usual element of one text is read in place; any other through the list.
        const pugi::xml_node first = Node().first_child();
        const pugi::xml_node_type type = first.type();
        // An element without children has a null first child, whose type matches neither case, so
        // it goes through TextHolder. `<a>hi</a>` is read here, while `<a>hi<b/></a>` is not,
        // because its text has a sibling.
        if ((type == pugi::node_pcdata || type == pugi::node_cdata) && !Raw(first.next_sibling()))
            return QString::fromUtf8(first.value());
        return QString::fromUtf8(Children().TextHolder().value());
    }
    return QString::fromUtf8(Node().value());
}

void TXMLNode::SetText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Changing a declaration such as xmlns can change the namespace of every name in its scope, so
    // the document is told before the new value is written.
    if (attribute_ && XMLDocumentData::DeclaresNamespace(Attribute().name()))
        document_->NamespaceDeclared();
    if (attribute_)
        Attribute().set_value(utf8.constData());
    else if (Node().type() == pugi::node_element)
        Children().TextHolder().set_value(utf8.constData());
    else
        Node().set_value(utf8.constData());
}

Variant TXMLNode::NodeValue()
{
    const QString text = Text();
    return text.isEmpty() ? Variant() : Variant(text);
}

void TXMLNode::SetNodeValue(const Variant &value)
{
    SetText(value.ToText());
}

Variant TXMLNode::GetAttribute(const QString &name)
{
    // Any node but an element gives a null handle, on which the look-up finds nothing, so the call
    // ends as for a missing attribute.
    const pugi::xml_node element = NodeType() == TNodeType::Element ? Node() : pugi::xml_node();
    // Only the full name matches here: "id" does not find "x:id", unlike in AttributeUtf8. An
    // attribute that is present but empty gives empty text, not null.
    if (const pugi::xml_attribute a = element.attribute(name.toUtf8().constData()))
        return Variant(QString::fromUtf8(a.value()));
    return document_->options & doAttrNull ? Variant() : Variant(QString());
}

void TXMLNode::SetAttribute(const QString &name, const Variant &value)
{
    const QByteArray utf8 = name.toUtf8();
    if (XMLDocumentData::DeclaresNamespace(utf8.constData()))
        document_->NamespaceDeclared();
    pugi::xml_attribute a
        = NodeType() == TNodeType::Element ? Node().attribute(utf8.constData()) : pugi::xml_attribute();
    // An existing attribute is overwritten in place; a missing one is added through the attribute
    // list, not directly on the pugixml node.
    if (!a)
        a = Attributes().AttributeAt(Attributes().AppendAttribute(utf8));
    a.set_value(value.ToText().toUtf8().constData());
}

Ref<IXMLNode> TXMLNode::AddChild(const QString &tagName, int index)
{
    TXMLNodeList &children = Children();
    return Ref<IXMLNode>(children.ObjectAt(children.InsertElement(index, tagName.toUtf8())));
}

QString TXMLNode::XML() const
{
    if (attribute_)
        return QStringLiteral("%1=\"%2\"").arg(NodeName(), QString::fromUtf8(Attribute().value()));
    StringWriter writer;
    Node().print(writer, "  ", pugi::format_indent | pugi::format_no_declaration);
    return QString::fromUtf8(writer.text);
}

void TXMLNode::RegisterChildNode(const QString &tagName, NodeFactory factory, const QString &namespaceURI)
{
    Children().Register(tagName, factory, namespaceURI);
}

void TXMLNode::RegisterChildNodes(const ChildClassTable &table)
{
    Children().Register(table);
}

// --- TXMLNodeCollection ---

bool TXMLNodeCollection::IsItem(int childIndex)
{
    const char *name = Children().LocalNameAt(childIndex);
    // The name is compared first, so node objects are made only for children that could be items.
    // The comparison uses the local name, so "p:item" matches the tag "item"; without a tag there
    // are no items.
    if (!name || !itemTag_ || std::strcmp(itemTag_, name) != 0)
        return false;
    return Children().ObjectAt(childIndex)->QueryInterface(itemInterface_) != nullptr;
}

void TXMLNodeCollection::IndexItems(size_t wanted)
{
    TXMLNodeList &children = Children();
    const int count = children.Count(); // brings the list up to date first
    // A changed revision means the stored child indexes may point at other children, so the index
    // is thrown away whole and not patched.
    if (itemsAt_ != children.Revision()) {
        items_.clear();
        // (Room for the first few at once: a click reads three.)
        items_.reserve(std::min(size_t(count), size_t(16)));
        looked_ = 0;
        itemsAt_ = children.Revision();
    }
    // The scan resumes where it last stopped. With children a, item, item, wanting 1 stops after
    // two children with items_ holding 1; wanting 2 later looks only at the third.
    for (; items_.size() < wanted && looked_ < count; ++looked_) {
        if (IsItem(looked_))
            items_.push_back(looked_);
    }
}

int TXMLNodeCollection::Count()
{
    // No list reaches this size, so the scan runs through every child.
    IndexItems(SIZE_MAX);
    return int(items_.size());
}

Ref<IXMLNode> TXMLNodeCollection::Nodes(int index)
{
    return Ref<IXMLNode>(&ItemNode(index));
}

TXMLNode &TXMLNodeCollection::ItemNode(int index)
{
    TXMLNodeList &children = Children();
    // The stored index is trusted only while the list is up to date and still at the revision the
    // index was begun at. If the item's object has not been made yet, the slower path makes it.
    if (index >= 0 && size_t(index) < items_.size() && children.UpToDate() && itemsAt_ == children.Revision()) {
        if (TXMLNode *made = children.MadeAt(items_[size_t(index)]))
            return *made;
    }
    return IndexedItemNode(index);
}

TXMLNode &TXMLNodeCollection::IndexedItemNode(int index)
{
    if (index >= 0)
        IndexItems(size_t(index) + 1);
    // The bound is tested after indexing, since items_ may be only partly filled before. With two
    // items, index 2 scans all children, still finds two and raises.
    if (index < 0 || index >= int(items_.size()))
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *Children().ObjectAt(items_[size_t(index)]);
}

Ref<IXMLNode> TXMLNodeCollection::AddItem(int index)
{
    if (!itemTag_ || !*itemTag_)
        throw Exception(QStringLiteral("ItemTag property is not initialized"));
    // The index counts children, not items: with children a, item, passing 1 puts the new element
    // between them, where it becomes item 0 if it implements the item interface.
    return AddChild(QString::fromUtf8(itemTag_), index);
}
