// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// Inside the XML layer: the lists of a node's children and attributes, and the look-ups by name
// through them. Only the layer's own sources include this header.

#include "core/internal/xml_node_store.h"

#include <array>
#include <vector>

/// The child nodes or the attributes of one node, listed when first asked for, with the node
/// objects made for them; it shares its owner's reference count. A child list also holds the
/// classes registered for child elements.
class TXMLNodeList final : public IXMLNodeList
{
public:
    enum class Kind : std::uint8_t { Children, Attributes };

    TXMLNodeList(TXMLNode &owner, Kind kind);
    /// A new list of `owner`'s, in its document's store.
    [[gnu::noinline]] static TXMLNodeList *Make(TXMLNode &owner, Kind kind);

    void *QueryInterface(const QUuid &iid) override;
    void AddRef() noexcept override { owner_.AddRef(); }
    void Release() noexcept override { owner_.Release(); }

    int Count() override;
    Ref<IXMLNode> Nodes(int index) override;
    Ref<IXMLNode> Nodes(const QString &name) override;
    Ref<IXMLNode> FindNode(const QString &name) override;

    /// What a property's look-up of a name found: the child's node object, or the attribute
    /// found where the owner's attributes stand.
    struct Answer
    {
        TXMLNode *object = nullptr;
        pugi::xml_attribute_struct *attribute = nullptr;
    };
    /// What was found for `name`, while neither the entries nor the document have changed since;
    /// else null.
    const Answer *Recall(XMLName name) const;
    /// Keeps `answer` for `name` for Recall, in the place of the oldest.
    void Remember(XMLName name, const Answer &answer);

    /// The index of the first entry Nodes(name) means, or -1.
    int IndexOf(const QString &name);
    /// IndexOf's index, or under doNodeAutoCreate a node made for the name; else raises
    /// "Node "%s" not found".
    int IndexFor(const QString &name) { return OrMade(IndexOf(name), name); }
    /// `index`, or when it is -1 what IndexFor does for a name that is not there.
    int OrMade(int index, const QString &name);
    /// The node object of the entry IndexFor(name) gives, made when first asked for.
    [[gnu::noinline]] TXMLNode *ObjectFor(XMLName name);
    /// The node object at `index`, made when first asked for.
    TXMLNode *ObjectAt(int index);
    /// The node object at `index` of up-to-date entries, or null when none is made yet.
    TXMLNode *MadeAt(int index) const { return entries_[size_t(index)].object; }
    /// The name after its prefix of the element or attribute at `index`; null for other nodes.
    const char *LocalNameAt(int index);
    pugi::xml_attribute AttributeAt(int index);
    /// Whether the entries are up to date with the document.
    bool UpToDate() const { return builtAt_ == document().changes; }
    /// Changes whenever the entries do (a listing, an addition, Relist).
    unsigned Revision() const { return revision_; }

    /// A new element named `tagName` (with this node's prefix under doAutoPrefix) before entry
    /// `index`, or at the end for -1; gives its index.
    int InsertElement(int index, const QByteArray &tagName);
    /// A new empty attribute of the owner element; gives its index.
    int AppendAttribute(const QByteArray &name);
    /// The text node that holds the owner element's text, created when the element is empty;
    /// raises when the element holds anything but one text.
    pugi::xml_node TextHolder();

    /// Makes child elements named `tagName` in `namespaceURI` objects of the class `factory`
    /// makes, and lists the children anew when that changes their class.
    void Register(const QString &tagName, NodeFactory factory, const QString &namespaceURI);
    /// The table's registrations in its order; a list without registrations takes the table.
    void Register(const ChildClassTable &table);
    /// Lists the nodes anew, with new node objects; the old ones stay in the store.
    void Relist();

private:
    struct Entry
    {
        pugi::xml_node node;
        pugi::xml_attribute_struct *attribute; ///< set for an attribute, else null
        TXMLNode *object;
        const char *name; ///< the element's or attribute's name; null for other nodes
        const char *localName; ///< the name after its prefix, once asked for
    };

    static Entry ChildEntry(pugi::xml_node child);
    static Entry AttributeEntry(pugi::xml_node element, pugi::xml_attribute attribute);
    /// Lists the nodes when first asked for; after additions made through another object for
    /// the same node, adds their entries where they stand. Existing entries and their objects
    /// stay: the layer only ever adds nodes.
    void Build()
    {
        if (builtAt_ != document().changes)
            BringUpToDate();
    }
    void BringUpToDate();
    /// How many nodes the layer has added to what this list lists.
    unsigned AdditionsHere() const;
    /// Counts a node this list added to the document, and keeps the list as it is now.
    void Changed();
    /// Gives the objects ObjectFor made before the listing to the entries of their nodes.
    void AdoptObjectsMadeByName();
    TXMLNode *NewObject(pugi::xml_node node, pugi::xml_attribute_struct *attribute, NodeFactory factory);
    static const char *LocalName(Entry &entry);
    int InsertNode(int index, pugi::xml_node_type type, const QByteArray &name);
    /// The registration that counts for a child element named `name` (qualified), or null.
    const ChildClass *ClassFor(pugi::xml_node child, const char *name) const;
    /// Adds `registration` over those before it, unless it changes nothing.
    void Register(const ChildClass &registration);
    /// Lists the children anew where some are listed or made: their classes have changed.
    void RegistrationsChanged();
    /// The last registration for which `counts` holds, the one-by-one ones first.
    template<class Counts>
    const ChildClass *LastRegistration(const Counts &counts) const
    {
        for (auto c = registered_.rbegin(); c != registered_.rend(); ++c) {
            if (counts(*c))
                return &*c;
        }
        if (table_) {
            for (auto c = table_->classes_.rbegin(); c != table_->classes_.rend(); ++c) {
                if (counts(*c))
                    return &*c;
            }
        }
        return nullptr;
    }

    XMLDocumentData &document() const { return document_; }
    pugi::xml_node node() const { return owner_.Node(); }
    /// Whether the owner is an attribute, which has neither children nor attributes.
    bool ofAttribute() const { return owner_.attribute_ != nullptr; }

    TXMLNode &owner_;
    XMLDocumentData &document_;
    Kind kind_;
    static constexpr unsigned notBuilt = ~0u;
    /// The document's count of changes when the list was last brought up to date, or notBuilt,
    /// and AdditionsHere() then.
    unsigned builtAt_ = notBuilt;
    unsigned additionsSeen_ = 0;
    unsigned revision_ = 0;
    std::pmr::vector<Entry> entries_;
    /// The registrations for child elements: the table of the owner's class, then those made
    /// one by one, which count over it; the last of a tag counts.
    const ChildClassTable *table_ = nullptr;
    std::pmr::vector<ChildClass> registered_;
    /// The objects ObjectFor made before the list was listed, the last first, linked through
    /// TXMLNode::madeBefore_; at most maxMadeByName.
    TXMLNode *madeByName_ = nullptr;
    unsigned madeByNameCount_ = 0;
    static constexpr unsigned maxMadeByName = 8;

    /// An answer remembered, valid while neither the entries (revision_) nor the document
    /// (changes: a namespace declared anywhere changes what a name means) have changed. The
    /// name, a literal, is known by its address.
    struct Found
    {
        const char *name = nullptr;
        Answer answer;
        unsigned revision = ~0u;
        unsigned changes = ~0u;
    };
    std::array<Found, 3> found_;
    unsigned nextFound_ = 0;
};

inline const TXMLNodeList::Answer *TXMLNodeList::Recall(XMLName name) const
{
    for (const Found &found : found_) {
        if (found.name == name.Utf8() && found.revision == revision_ && found.changes == document().changes)
            return &found.answer;
    }
    return nullptr;
}

inline void TXMLNodeList::Remember(XMLName name, const Answer &answer)
{
    found_[nextFound_] = {name.Utf8(), answer, revision_, document().changes};
    nextFound_ = (nextFound_ + 1) % found_.size();
}
