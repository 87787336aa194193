// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include "core/platform/interface.h"
#include "core/platform/variant.h"

#include <QFlags>
#include <QString>

#include <cstddef>
#include <initializer_list>
#include <new>
#include <vector>

namespace pugi {
class xml_attribute;
class xml_node;
struct xml_attribute_struct;
struct xml_node_struct;
} // namespace pugi

class IXMLNodeList;
class TXMLNode;
class TXMLNodeList;

/// Options of a document that change how its nodes behave.
enum TXMLDocOption {
    /// A child element or attribute looked up by name and missing is created empty
    /// (an element appended as the last child, an attribute with an empty value).
    doNodeAutoCreate = 0x1,
    /// GetAttribute gives null, not empty text, for a missing attribute.
    doAttrNull = 0x2,
    /// An element created below a prefixed element gets the same prefix.
    doAutoPrefix = 0x4,
    /// A document element created with a namespace gets its namespace declaration.
    doNamespaceDecl = 0x8,
};
Q_DECLARE_FLAGS(TXMLDocOptions, TXMLDocOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TXMLDocOptions)

/// A parsed document with the node objects made for it; inside the XML layer.
struct XMLDocumentData;

enum class TNodeType { Element, Attribute, Text, CData, Document, Other };

/// A node of an XML document: an element, an attribute, a text or the document itself.
class IXMLNode : public virtual IInterface
{
public:
    static constexpr QUuid IID = InterfaceId("{EB906897-95A1-4C5E-93EC-455CD81744DC}");

    virtual TNodeType NodeType() const = 0;
    /// The qualified name ("prefix:local", or "local"); "#text", "#cdata-section", "#document".
    virtual QString NodeName() const = 0;
    /// The name without its prefix.
    virtual QString LocalName() const = 0;
    /// The namespace of the node's prefix (or default namespace) in scope; empty for none.
    virtual QString NamespaceURI() const = 0;

    /// The child nodes in document order.
    virtual Ref<IXMLNodeList> ChildNodes() = 0;
    /// The attributes of an element as nodes, in document order; empty for other nodes.
    virtual Ref<IXMLNodeList> AttributeNodes() = 0;

    /// An attribute's value, a text's content, or an element's single text: an element
    /// without children reads as empty text (and gets an empty text node); any other element
    /// raises "Element does not contain a single text node".
    virtual QString Text() = 0;
    /// Replaces the text under the same rule as Text.
    virtual void SetText(const QString &text) = 0;
    /// Text as a variant; empty text is the null variant.
    virtual Variant NodeValue() = 0;
    /// Sets the text to the variant's text form.
    virtual void SetNodeValue(const Variant &value) = 0;

    /// The attribute's value; a missing one is null with doAttrNull, else empty text.
    virtual Variant GetAttribute(const QString &name) = 0;
    /// Creates or sets the attribute to the variant's text form (null as empty text).
    virtual void SetAttribute(const QString &name, const Variant &value) = 0;

    /// Inserts a new element in this node's namespace at `index` of the child list (-1 for
    /// the end) and returns it.
    virtual Ref<IXMLNode> AddChild(const QString &tagName, int index = -1) = 0;

    /// The node and everything below it as XML text, indented by two blanks a level.
    virtual QString XML() const = 0;
};

/// The child nodes or the attributes of one node.
class IXMLNodeList : public virtual IInterface
{
public:
    static constexpr QUuid IID = InterfaceId("{11A2759A-566C-4B1B-95E6-11751548B74C}");

    virtual int Count() = 0;
    /// The node at `index`; outside the list raises "List index out of bounds (%d)".
    virtual Ref<IXMLNode> Nodes(int index) = 0;
    /// The first node whose qualified name, or else whose local name, is `name` (case
    /// sensitive; in the child list of a node with a namespace, only nodes in it count).
    /// A missing one is created empty with doNodeAutoCreate; else raises "Node "%s" not found".
    virtual Ref<IXMLNode> Nodes(const QString &name) = 0;
    /// As Nodes(name), but a missing node is null and nothing is created.
    virtual Ref<IXMLNode> FindNode(const QString &name) = 0;
};

/// A node whose children named by an item tag form a list of items.
class IXMLNodeCollection : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{AAEDCACD-8849-4507-A4D5-10BC9DCFD9D2}");

    /// The number of items.
    virtual int Count() = 0;
    /// The item at `index`; outside the items raises "List index out of bounds (%d)".
    virtual Ref<IXMLNode> Nodes(int index) = 0;
};

/// Where a node object stands in its document; only the XML layer makes one.
struct XMLNodeInit
{
    XMLDocumentData *document;
    pugi::xml_node_struct *node; ///< the node itself, or for an attribute its element
    pugi::xml_attribute_struct *attribute; ///< set for an attribute node, else null
};

/// Makes a node object of some node class for the XML layer.
using NodeFactory = TXMLNode *(*)(const XMLNodeInit &);

/// For CreateNode: memory for a node object from its document's store.
void *AllocateNodeObject(const XMLNodeInit &init, size_t size, size_t alignment);
/// For CreateNode: the object just made there, for the store to destroy when the document goes.
void KeepNodeObject(const XMLNodeInit &init, TXMLNode *object);

/// The factory for node class T: makes the object in its document's store, which keeps it for
/// as long as the document lives, and runs its AfterConstruction.
template<class T>
TXMLNode *CreateNode(const XMLNodeInit &init);

/// A name written in the program as a literal, as node classes' properties and tables name
/// elements and attributes: its characters never change, so that its address tells it.
class XMLName
{
public:
    template<size_t N>
    consteval XMLName(const char (&name)[N]) : utf8_(name)
    {}

    const char *Utf8() const { return utf8_; }
    QString Text() const { return QString::fromUtf8(utf8_); }

private:
    const char *utf8_;
};

/// A class registered for child elements, as the layer keeps it.
struct ChildClass
{
    QByteArray tagUtf8; ///< the tag as the document writes names; a table's over its literal
    NodeFactory factory;
    QString namespaceURI; ///< empty: the parent's
};

/// The classes a node class registers for its child elements, in order: a static of its
/// AfterConstruction (made once, thread-safely, by C++'s static initialisation), registered for
/// each object at one stroke by RegisterChildNodes, as one registration after another would.
class ChildClassTable
{
public:
    struct Registration
    {
        XMLName tagName;
        NodeFactory factory;
        QString namespaceURI = {};
    };

    ChildClassTable(std::initializer_list<Registration> registrations);
    ChildClassTable(const ChildClassTable &) = delete;
    ChildClassTable &operator=(const ChildClassTable &) = delete;

private:
    friend class TXMLNodeList;

    std::vector<ChildClass> classes_;
};

/// A view of one DOM node that reads and writes the document on every call and keeps only its
/// lists of child and attribute node objects. Node objects belong to their document: a
/// reference to one counts for the whole document, which lives until the last reference to it
/// or to any of its nodes goes.
///
/// Threads: a document with its nodes and lists is used from one thread at a time (reads too:
/// they make node objects and remember what they found); different documents may be used on
/// different threads at once, as they share nothing but the node classes' tables.
class TXMLNode : public virtual IXMLNode
{
public:
    explicit TXMLNode(const XMLNodeInit &init) noexcept
        : document_(init.document), node_(init.node), attribute_(init.attribute)
    {}
    TXMLNode(const TXMLNode &) = delete;
    TXMLNode &operator=(const TXMLNode &) = delete;

    void *QueryInterface(const QUuid &iid) override;
    void AddRef() noexcept final;
    void Release() noexcept final;

    TNodeType NodeType() const override;
    QString NodeName() const override;
    QString LocalName() const override;
    QString NamespaceURI() const override;
    Ref<IXMLNodeList> ChildNodes() override;
    Ref<IXMLNodeList> AttributeNodes() override;
    QString Text() override;
    void SetText(const QString &text) override;
    Variant NodeValue() override;
    void SetNodeValue(const Variant &value) override;
    Variant GetAttribute(const QString &name) override;
    void SetAttribute(const QString &name, const Variant &value) override;
    Ref<IXMLNode> AddChild(const QString &tagName, int index = -1) override;
    QString XML() const override;

    // For node classes' properties, what the interfaces give, without counted references:
    /// ChildNodes()->Nodes(tagName).
    TXMLNode &ChildNode(XMLName tagName);
    /// The text of AttributeNodes()->Nodes(name), without making a node object for it.
    QString AttributeText(XMLName name);
    /// That text as the document holds it, in UTF-8, valid until the document changes.
    const char *AttributeUtf8(XMLName name);
    /// What Supports<I> gives for this node, counted without a call through the interface.
    template<class I>
    Ref<I> Query()
    {
        void *found = queriedIid_ == &I::IID ? queried_ : QueryInterface(I::IID);
        if (!found)
            return {};
        queriedIid_ = &I::IID;
        queried_ = found;
        AddRef();
        return Ref<I>::Adopt(static_cast<I *>(found));
    }

    /// Runs once the layer has made the object, before use: node classes register here.
    virtual void AfterConstruction() {}

    /// Makes child elements named `tagName` in `namespaceURI` (empty: this node's namespace)
    /// objects of the class `factory` makes; a second registration of a tag replaces the
    /// first. A new class lists the children anew, so it belongs before the children are read.
    void RegisterChildNode(const QString &tagName, NodeFactory factory, const QString &namespaceURI = {});

    template<class T>
    void RegisterChildNode(const QString &tagName, const QString &namespaceURI = {})
    {
        RegisterChildNode(tagName, &CreateNode<T>, namespaceURI);
    }
    /// The registrations of `table`, in its order.
    void RegisterChildNodes(const ChildClassTable &table);

protected:
    /// Run by the document's store when the document goes: a node object lives in its memory.
    ~TXMLNode() override;

    TXMLNodeList &Children(); ///< (made when first needed)
    TXMLNodeList &Attributes();

private:
    friend class TXMLNodeList;
    friend class TXMLDocument;
    friend struct XMLDocumentData;

    pugi::xml_node Node() const;
    pugi::xml_attribute Attribute() const;
    /// The attribute AttributeUtf8(name) reads when none is remembered (out of line: the reads
    /// that find it remembered stay short).
    [[gnu::noinline]] pugi::xml_attribute FindAttribute(XMLName name);

    XMLDocumentData *document_;
    pugi::xml_node_struct *node_;
    pugi::xml_attribute_struct *attribute_;
    TXMLNodeList *children_ = nullptr;
    TXMLNodeList *attributes_ = nullptr;
    /// The one its parent's child list made before it, not listed yet (TXMLNodeList::ObjectFor).
    TXMLNode *madeBefore_ = nullptr;
    const QUuid *queriedIid_ = nullptr; ///< what Query found last, for the next of the same
    void *queried_ = nullptr;
};

template<class T>
TXMLNode *CreateNode(const XMLNodeInit &init)
{
    T *object = new (AllocateNodeObject(init, sizeof(T), alignof(T))) T(init);
    KeepNodeObject(init, object); // (first: the store destroys it also when AfterConstruction raises)
    object->T::AfterConstruction(); // (the object is a T: its step is called without a look-up)
    return object;
}

/// A node whose children named by its item tag, and implementing its item interface, are its
/// items, in document order.
class TXMLNodeCollection : public TImplements<TXMLNode, IXMLNodeCollection>
{
public:
    using TImplements::TImplements;

    int Count() override;
    Ref<IXMLNode> Nodes(int index) override;

protected:
    /// Nodes(index) without a counted reference, for the node classes' item properties.
    TXMLNode &ItemNode(int index);
    void SetItemTag(XMLName tagName) { itemTag_ = tagName.Utf8(); }
    void SetItemInterface(const QUuid &iid) { itemInterface_ = iid; }
    /// Inserts a new item element at `index` of the child list (-1 for the end) and returns
    /// it; without an item tag raises "ItemTag property is not initialized".
    Ref<IXMLNode> AddItem(int index);
    ~TXMLNodeCollection() override = default;

private:
    /// ItemNode for an item not read since the child list last changed (out of line: the reads
    /// that find the item's object at once stay short).
    [[gnu::noinline]] TXMLNode &IndexedItemNode(int index);
    bool IsItem(int childIndex);
    /// Extends the index of the items (their child indexes) until it holds `wanted` items or
    /// every child has been looked at; begins it anew when the child list has changed. Reading
    /// every item, or the count again and again, costs time linear in the children.
    void IndexItems(size_t wanted);

    const char *itemTag_ = nullptr;
    QUuid itemInterface_;
    std::vector<int> items_;
    int looked_ = 0; ///< how many children the index has looked at
    unsigned itemsAt_ = ~0u; ///< the child list's revision the index was begun at
};
