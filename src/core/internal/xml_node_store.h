// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// Inside the XML layer: the bookkeeping of a document's node objects. A document's store owns
// its parsed DOM and every node object and node list made for it, allocated from one arena and
// destroyed together when the last reference to the document or to any of its nodes goes.
// Only the layer's own sources include this header.

#include "core/platform/xml_node.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <type_traits>
#include <unordered_map>
#include <vector>

// pugixml's handles are one pointer to the node's (or attribute's) structure, passed by value
// across the library's interface and so fixed by its ABI. pugixml being a shared library,
// every conversion between a handle and its pointer is a call into it; these convert in place.
static_assert(sizeof(pugi::xml_node) == sizeof(pugi::xml_node_struct *)
              && std::is_trivially_copyable_v<pugi::xml_node>);
static_assert(sizeof(pugi::xml_attribute) == sizeof(pugi::xml_attribute_struct *)
              && std::is_trivially_copyable_v<pugi::xml_attribute>);
inline pugi::xml_node_struct *Raw(pugi::xml_node node)
{
    return std::bit_cast<pugi::xml_node_struct *>(node);
}
inline pugi::xml_attribute_struct *Raw(pugi::xml_attribute attribute)
{
    return std::bit_cast<pugi::xml_attribute_struct *>(attribute);
}
inline pugi::xml_node Handle(pugi::xml_node_struct *node)
{
    return std::bit_cast<pugi::xml_node>(node);
}
inline pugi::xml_attribute Handle(pugi::xml_attribute_struct *attribute)
{
    return std::bit_cast<pugi::xml_attribute>(attribute);
}

/// The classes registered for child elements: the last registration, and the ones before it.
/// Every object of a node class registers the same classes in the same order, so the lists of
/// all of them, in every document, point to one chain, made once for the whole program and
/// never changed (see ExtendChildClasses).
struct ChildClasses
{
    const ChildClasses *before;
    QString tagName;
    QString namespaceURI;
    NodeFactory factory;
    QByteArray tagUtf8; ///< tagName as the document's names are written
    bool prefixed; ///< whether tagName has a prefix
    /// The chain a registration on this one led to last: the next object of the same class
    /// registers the same class next, and finds it here without a search or a lock.
    mutable std::atomic<const ChildClasses *> extended {nullptr};
};

/// The chain `before` (null for none) with one registration more: the one the same
/// registration led to before, found without a lock, else one made once, under a lock, and kept
/// for the program's life; `before` itself when it registers the tag for that class already.
const ChildClasses *ExtendChildClasses(const ChildClasses *before, const QString &tagName, NodeFactory factory,
                                       const QString &namespaceURI);

/// Memory handed out in turn from blocks and given back all at once, when the arena goes: 8 KB
/// at first, each block twice the one before up to 64 KB, so that however large the document,
/// no more than one block's worth stands unused.
class NodeArena final : public std::pmr::memory_resource
{
public:
    NodeArena() = default;
    NodeArena(const NodeArena &) = delete;
    NodeArena &operator=(const NodeArena &) = delete;
    ~NodeArena() override;

    /// `alignment` a power of two.
    void *Allocate(size_t size, size_t alignment)
    {
        const std::uintptr_t at = (next_ + alignment - 1) & ~std::uintptr_t(alignment - 1);
        if (at < next_ || at > end_ || end_ - at < size) // (wrapped round, or past the block)
            return AllocateInNewBlock(size, alignment);
        next_ = at + size;
        return reinterpret_cast<void *>(at);
    }

private:
    void *do_allocate(size_t size, size_t alignment) override
    {
        return Allocate(std::max<size_t>(size, 1), alignment); // (a null pointer is no allocation)
    }
    void do_deallocate(void *, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override { return this == &other; }
    [[gnu::noinline]] void *AllocateInNewBlock(size_t size, size_t alignment);

    static constexpr size_t firstBlock = 8 * 1024;
    static constexpr size_t largestBlock = 64 * 1024;
    struct Block
    {
        Block *before;
    };
    Block *last_ = nullptr;
    std::uintptr_t next_ = 0; ///< where the current block's free room begins and ends
    std::uintptr_t end_ = 0;
    size_t nextBlock_ = firstBlock;
};

/// A parsed document, its options, and the node objects made for it.
struct XMLDocumentData
{
    // Room for the node objects a click's reads make, so that the list of them is not copied
    // as it grows in a store that takes no memory back.
    XMLDocumentData() { objects.reserve(32); }
    XMLDocumentData(const XMLDocumentData &) = delete;
    XMLDocumentData &operator=(const XMLDocumentData &) = delete;
    /// Destroys the node objects, the last made first, then the DOM.
    ~XMLDocumentData();

    /// Counts a namespace declaration made or changed (an "xmlns" or "xmlns:…" attribute): from
    /// now on names are looked up with namespaces, and what lists found by name is forgotten.
    void NamespaceDeclared()
    {
        namespaces = true;
        ++changes;
    }
    /// Whether an attribute of this name declares a namespace.
    static bool DeclaresNamespace(const char *name)
    {
        return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
    }

    /// One reference more or less to the document; the last Release deletes it.
    void AddRef() noexcept { ++references; }
    void Release() noexcept
    {
        if (--references == 0)
            delete this;
    }

    /// Memory for an object of the store, freed with the store.
    void *Allocate(size_t size, size_t alignment) { return arena.Allocate(size, alignment); }

    pugi::xml_document dom;
    TXMLDocOptions options;
    /// Whether the document may declare a namespace; while it does not, every node is in no
    /// namespace and the layer skips looking namespaces up.
    bool namespaces = false;
    int references = 0;
    /// Memory for the node objects and lists: the node objects and lists made to read what a
    /// click shows of three days fit in its first block.
    NodeArena arena;
    /// How many nodes were added to the document through the layer, and namespace declarations
    /// set. While it stands still, every list is up to date.
    unsigned changes = 0;
    /// How many nodes the layer added under one node, its children and its attributes counted
    /// apart: a list whose node has had additions since the list last looked (made through
    /// another object for the same node) adds the entries it lacks.
    struct Additions
    {
        unsigned children = 0;
        unsigned attributes = 0;
    };
    std::pmr::unordered_map<const void *, Additions> additions {&arena};

    struct Kept
    {
        TXMLNode *object;
        void (*destroy)(TXMLNode *);
    };
    std::pmr::vector<Kept> objects {&arena};
};

/// The namespace of an element or attribute node as it stands in `document`.
QString NamespaceOf(const XMLDocumentData &document, pugi::xml_node node, pugi::xml_attribute attribute = {});

/// The child nodes or the attributes of one node, listed when first asked for, with the node
/// objects made for them. It shares its owner's reference count. The child list also holds
/// the classes registered for child elements.
class TXMLNodeList final : public IXMLNodeList
{
public:
    enum class Kind : std::uint8_t { Children, Attributes };

    TXMLNodeList(TXMLNode &owner, Kind kind);
    /// A new list of `owner`'s, in its document's store; out of line, so that the owner's reads,
    /// which find their lists there, stay short.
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
    /// What IndexOf(name) remembers while the entries and the document are as they were when
    /// it did: the index, or -1 for a name it found nowhere; -2 when it remembers nothing.
    int Remembered(const QString &name) const
    {
        const Found *found = Recall(name);
        return found ? found->answer.index : -2;
    }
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
        return found && found->answer.index == -2 ? found->answer.attribute : nullptr;
    }
    /// Keeps the attribute that a search of the owner's attributes where they stand found for
    /// `name`, beside what IndexOf keeps.
    void RememberAttribute(const QString &name, pugi::xml_attribute_struct *attribute)
    {
        Remember(name, Answer(attribute));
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
    /// remembered for RememberedObject; out of line, so that the reads that find it remembered
    /// stay short.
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
    /// Registers the table's classes in its order: at one stroke on a list without
    /// registrations.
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
    /// Notes that the entries changed.
    void Touched();
    int InsertNode(int index, pugi::xml_node_type type, const QByteArray &name);
    /// Makes `chain` the list's registrations, listing the children anew when that changes them.
    void UseChildClasses(const ChildClasses *chain);

    // The owner's document and node, which the list lists.
    XMLDocumentData &document() const { return document_; }
    pugi::xml_node node() const { return owner_.Node(); }
    /// Whether the owner is an attribute, which has neither children nor attributes.
    bool ofAttribute() const { return owner_.attribute_ != nullptr; }

    TXMLNode &owner_;
    /// The owner's document, kept beside it: whether the entries and what the list remembers are
    /// up to date is asked of the document's count of changes on every read.
    XMLDocumentData &document_;
    Kind kind_;
    static constexpr unsigned notBuilt = ~0u;
    /// The document's count of additions when the list was last brought up to date, or notBuilt.
    unsigned builtAt_ = notBuilt;
    /// AdditionsHere() then.
    unsigned additionsSeen_ = 0;
    unsigned revision_ = 0;
    std::pmr::vector<Entry> entries_;
    const ChildClasses *childClasses_ = nullptr;
    /// The node objects ObjectFor made before the list was listed, the last first, linked
    /// through TXMLNode::madeBefore_; the listing adopts them. Kept short: at most
    /// maxMadeByName, so that searching them stays cheaper than listing.
    TXMLNode *madeByName_ = nullptr;
    unsigned madeByNameCount_ = 0;
    static constexpr unsigned maxMadeByName = 8;

    /// What a look-up found: the entry's index, and the node object or the attribute, in one
    /// field, as a list holds one kind of node.
    struct Answer
    {
        Answer() = default;
        explicit Answer(int at, TXMLNode *made = nullptr) : index(at), object(made) {}
        explicit Answer(pugi::xml_attribute_struct *found) : index(-2), attribute(found) {}

        int index = -1; ///< -2: not known (an object or attribute found without the entries)
        union {
            TXMLNode *object = nullptr; ///< a child list's node object for the name, once made
            /// An attribute list's attribute, found where the attributes stand (index -2).
            pugi::xml_attribute_struct *attribute;
        };
    };
    /// What IndexOf, ObjectFor and FindAttribute (where the attributes stand) found lately: a
    /// property reads the same few names of a list again and again, each searched once while
    /// neither the entries (revision_) nor the document (changes, where a namespace declared
    /// anywhere changes what a name means) change. A name is known by its characters.
    struct Found
    {
        /// The name: where its caller's text was, looked at first (a property passes the same
        /// literal again and again), and a copy of its characters, held in place, which decides
        /// (a name may be a view of its caller's buffer, QString::fromRawData, which the caller
        /// writes another name into). Longer names are not remembered.
        const QChar *data = nullptr;
        std::array<char16_t, 24> name;
        qsizetype size = -1;
        Answer answer;
        unsigned revision = ~0u; ///< revision_ and the document's changes when it was found
        unsigned changes = ~0u;

        /// Whether this is `other`, passed as it was then; the same characters at another place
        /// are taken for another name (a search again, never a wrong answer).
        bool Holds(const QString &other) const
        {
            const auto *text = reinterpret_cast<const char16_t *>(other.constData());
            return data == other.constData() && size == other.size() && std::equal(text, text + size, name.data());
        }
    };
    /// The slot that remembers `name` while nothing has changed, or -1.
    int SlotOf(const QString &name) const
    {
        for (size_t i = 0; i < found_.size(); ++i) {
            const Found &found = found_[i];
            if (found.revision == revision_ && found.changes == document().changes && found.Holds(name))
                return int(i);
        }
        return -1;
    }
    const Found *Recall(const QString &name) const
    {
        const int slot = SlotOf(name);
        return slot < 0 ? nullptr : &found_[size_t(slot)];
    }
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
