// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// Inside the XML layer: the lists of a node's children and attributes, and the look-ups by name
// through them. Only the layer's own sources include this header.

#include "core/internal/xml_node_store.h"

#include <array>
#include <optional>
#include <vector>

/// The child nodes or the attributes of one node, listed when first asked for, with the node
/// objects made for them. It shares its owner's reference count. The child list also holds
/// the classes registered for child elements.
class TXMLNodeList final : public IXMLNodeList
{
public:
    enum class Kind : std::uint8_t { Children, Attributes };

    TXMLNodeList(TXMLNode &owner, Kind kind);
    /// A new list of `owner`'s, in its document's store.
    [[gnu::noinline]] static TXMLNodeList *Make(TXMLNode &owner, Kind kind);

    void *QueryInterface(const QUuid &iid) override;
    void AddRef() noexcept override;
    void Release() noexcept override;

    int Count() override;
    Ref<IXMLNode> Nodes(int index) override;
    Ref<IXMLNode> Nodes(const QString &name) override;
    Ref<IXMLNode> FindNode(const QString &name) override;

    /// The index of the first entry Nodes(name) means, or -1; remembered for the next look-ups
    /// of the same name until the entries or the document change.
    int IndexOf(const QString &name);
    /// The node object ObjectFor(name) gave, while the entries and the document are as they
    /// were then, else null.
    TXMLNode *RememberedObject(const QString &name) const
    {
        const Found *found = Recall(name);
        return found ? found->answer.object : nullptr;
    }
    /// The attribute RememberAttribute kept for `name` while the document is as it was then,
    /// else null.
    pugi::xml_attribute_struct *RememberedAttribute(const QString &name) const
    {
        const Found *found = Recall(name);
        return found ? found->answer.attribute : nullptr;
    }
    /// Keeps the attribute that a search of the owner's attributes where they stand found for
    /// `name`, beside what IndexOf keeps.
    void RememberAttribute(const QString &name, pugi::xml_attribute_struct *attribute)
    {
        Remember(name, {std::nullopt, nullptr, attribute});
    }
    /// Whether the entries are up to date with the document.
    bool UpToDate() const { return builtAt_ == document().changes; }
    /// The node object at `index` of up-to-date entries, or null when none is made yet.
    TXMLNode *MadeAt(int index) const { return entries_[size_t(index)].object; }
    /// The index of the entry Nodes(name) gives: IndexOf's, or a node made for the name under
    /// doNodeAutoCreate; else raises "Node "%s" not found".
    int IndexFor(const QString &name);
    /// The name after its prefix of the element or attribute at `index`, or null for another
    /// kind of node.
    const char *LocalNameAt(int index);
    /// The node object at `index`, made when first asked for.
    TXMLNode *ObjectAt(int index);
    /// The node object of the entry IndexFor(name) gives, made when first asked for, and
    /// remembered for RememberedObject.
    [[gnu::noinline]] TXMLNode *ObjectFor(const QString &name);
    /// Creates a new element named `tagName` (with this node's prefix under doAutoPrefix)
    /// before entry `index`, or at the end for -1, and returns its index.
    int InsertElement(int index, const QByteArray &tagName);
    /// Adds an empty attribute to the owner element and returns its index.
    int AppendAttribute(const QByteArray &name);
    /// The attribute at `index`.
    pugi::xml_attribute AttributeAt(int index);
    /// The text node that holds the owner element's text, created when the element is empty;
    /// raises when the element holds anything but one text.
    pugi::xml_node TextHolder();
    /// Makes child elements named `tagName` in `namespaceURI` objects of the class `factory`
    /// makes, and lists the children anew when that changes the class.
    void Register(const QString &tagName, NodeFactory factory, const QString &namespaceURI);
    /// Registers the table's classes in its order: on a list without registrations by taking
    /// the table itself.
    void Register(const ChildClassTable &table);
    /// Lists the nodes anew, with new node objects; the old ones stay in the store.
    void Relist();
    /// A number that changes whenever the entries do (a listing, an addition, Relist), so that
    /// what is derived from them can be kept until then.
    unsigned Revision() const { return revision_; }

private:
    struct Entry
    {
        pugi::xml_node node;
        pugi::xml_attribute_struct *attribute; ///< set for an attribute, else null
        TXMLNode *object;
        const char *name; ///< the element's or attribute's name; null for other nodes
        const char *localName; ///< the name after its prefix, once asked for (LocalName)
    };

    static Entry ChildEntry(pugi::xml_node child);
    static Entry AttributeEntry(pugi::xml_node element, pugi::xml_attribute attribute);
    /// Lists the nodes when first asked for; after additions made through another object for
    /// the same node, adds the entries for them where they stand. Existing entries, with their
    /// objects, stay: the layer only ever adds nodes.
    void Build()
    {
        if (builtAt_ != document().changes)
            BringUpToDate();
    }
    /// Build, for entries that are not up to date.
    void BringUpToDate();
    /// How many nodes the layer has added to what this list lists.
    unsigned AdditionsHere() const;
    /// Counts a node this list added to the document, and keeps the list as it is now.
    void Changed();
    int Search(QStringView name);
    /// Gives the objects ObjectFor made before the listing to the entries just listed for their
    /// nodes.
    void AdoptObjectsMadeByName();
    /// A node object for `node` (or for the attribute), of the class `factory` makes.
    TXMLNode *NewObject(pugi::xml_node node, pugi::xml_attribute_struct *attribute, NodeFactory factory);
    /// The entry's name after its prefix, found when first asked for; null for a node without
    /// a name.
    static const char *LocalName(Entry &entry);
    int InsertNode(int index, pugi::xml_node_type type, const QByteArray &name);
    /// The registration that counts for a child element named `name` (qualified), or null.
    const ChildClass *ClassFor(pugi::xml_node child, const char *name) const;
    /// The last registration for the unprefixed tag `name` in the parent's namespace, which in a
    /// document without namespaces is the one that counts for an element of exactly that name;
    /// else null.
    const ChildClass *UnprefixedRegistration(const QString &name) const;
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

    // The owner's document and node, which the list lists.
    XMLDocumentData &document() const { return document_; }
    pugi::xml_node node() const { return owner_.Node(); }
    /// Whether the owner is an attribute, which has neither children nor attributes.
    bool ofAttribute() const { return owner_.attribute_ != nullptr; }

    TXMLNode &owner_;
    XMLDocumentData &document_; ///< the owner's, asked on every read whether it has changed
    Kind kind_;
    static constexpr unsigned notBuilt = ~0u;
    /// The document's count of additions when the list was last brought up to date, or notBuilt.
    unsigned builtAt_ = notBuilt;
    /// AdditionsHere() then.
    unsigned additionsSeen_ = 0;
    unsigned revision_ = 0;
    std::pmr::vector<Entry> entries_;
    /// The registrations for child elements: the table of the owner's class, then those made
    /// one by one, which count over it; the last of a tag counts.
    const ChildClassTable *table_ = nullptr;
    std::pmr::vector<ChildClass> registered_;
    /// The node objects ObjectFor made before the list was listed, the last first, linked
    /// through TXMLNode::madeBefore_; the listing adopts them. At most maxMadeByName.
    TXMLNode *madeByName_ = nullptr;
    unsigned madeByNameCount_ = 0;
    static constexpr unsigned maxMadeByName = 8;

    /// What a look-up of a name found: the entry's index where the entries were searched, the
    /// node object made for it, or the attribute found where the attributes stand.
    struct Answer
    {
        std::optional<int> index;
        TXMLNode *object = nullptr;
        pugi::xml_attribute_struct *attribute = nullptr;
    };
    /// What IndexOf, ObjectFor and FindAttribute found lately, valid while neither the entries
    /// (revision_) nor the document (changes: a namespace declared anywhere changes what a name
    /// means) change. A name is known by its characters.
    struct Found
    {
        /// The name: where its caller's text was, looked at first, and a copy of its characters,
        /// which decides (a name may be a view of a buffer its caller writes another name into,
        /// QString::fromRawData). Longer names are not remembered.
        const QChar *data = nullptr;
        std::array<char16_t, 24> name;
        qsizetype size = -1;
        Answer answer;
        unsigned revision = ~0u; ///< revision_ and the document's changes when it was found
        unsigned changes = ~0u;

        /// Whether this is `other`; the same characters elsewhere are searched again.
        bool Holds(const QString &other) const
        {
            const auto *text = reinterpret_cast<const char16_t *>(other.constData());
            return data == other.constData() && size == other.size() && std::equal(text, text + size, name.data());
        }
    };
    /// What is remembered of `name` while nothing has changed, or null.
    Found *Recall(const QString &name)
    {
        for (Found &found : found_) {
            if (found.revision == revision_ && found.changes == document().changes && found.Holds(name))
                return &found;
        }
        return nullptr;
    }
    const Found *Recall(const QString &name) const { return const_cast<TXMLNodeList *>(this)->Recall(name); }
    /// Keeps `answer` for `name`, in the next slot in turn.
    void Remember(const QString &name, const Answer &answer)
    {
        if (name.size() > qsizetype(std::tuple_size_v<decltype(Found::name)>))
            return;
        Found &slot = found_[nextFound_];
        const auto *text = reinterpret_cast<const char16_t *>(name.constData());
        std::copy(text, text + name.size(), slot.name.data());
        slot.data = name.constData();
        slot.size = name.size();
        slot.answer = answer;
        slot.revision = revision_;
        slot.changes = document().changes;
        if (++nextFound_ == found_.size())
            nextFound_ = 0;
    }
    std::array<Found, 3> found_;
    unsigned nextFound_ = 0;
};
