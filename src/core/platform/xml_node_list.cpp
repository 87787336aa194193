// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/internal/xml_node_list.h"

#include <cstring>
#include <utility>

using namespace xml;

// Keeps an ordered listing of one node's children or attributes over pugixml, and makes a node
// object for an entry when one is asked for. Entries hold raw pugixml handles, so a listing must
// be brought up to date before an index into it means anything. Freshness is told by counters
// shared through the document: its total of changes, and the additions recorded per node.
// Registered classes decide which factory makes a child's object, so a registration that arrives
// after listing throws the listing away.
TXMLNodeList::TXMLNodeList(TXMLNode &owner, Kind kind)
    : owner_(owner), document_(*owner.document_), kind_(kind), entries_(&owner.document_->arena),
      registered_(&owner.document_->arena)
{}

// The result leaves as an untyped pointer, so each cast names exactly the interface asked for;
// null for any other.
void *TXMLNodeList::QueryInterface(const QUuid &iid)
{
    if (IsInterface(iid, IXMLNodeList::IID))
        return static_cast<IXMLNodeList *>(this);
    if (IsInterface(iid, IInterface::IID))
        return static_cast<IInterface *>(this);
    return nullptr;
}

// Only elements keep a name. Text, comments and the like get null, which leaves them out of name
// searches and class lookups.
TXMLNodeList::Entry TXMLNodeList::ChildEntry(pugi::xml_node child)
{
    return {child, nullptr, nullptr, child.type() == pugi::node_element ? child.name() : nullptr, nullptr};
}

// Entries of an attribute list all share the same element, so the attribute pointer is what tells
// them apart when additions are merged.
TXMLNodeList::Entry TXMLNodeList::AttributeEntry(pugi::xml_node element, pugi::xml_attribute attribute)
{
    return {element, Raw(attribute), nullptr, attribute.name(), nullptr};
}

// Worked out at first use and kept in the entry. Null for an entry without a name.
const char *TXMLNodeList::LocalName(Entry &entry)
{
    if (!entry.localName && entry.name)
        entry.localName = localPart(entry.name);
    return entry.localName;
}

// Lists everything when nothing is listed yet, merges when this node gained entries, and otherwise
// only renews the stamps. The merge leaves existing entries in place, and with them the objects
// already made.
void TXMLNodeList::BringUpToDate()
{
    const pugi::xml_node owner = node();
    const bool listsChildren = kind_ == Kind::Children && !ofAttribute();
    const bool listsAttributes = kind_ == Kind::Attributes && !ofAttribute();
    // (Walked without pugixml's iterators, each of whose steps is a call.)
    const auto each = [&](auto &&use) {
        if (listsChildren) {
            for (pugi::xml_node child = owner.first_child(); Raw(child); child = child.next_sibling())
                use(ChildEntry(child));
        } else if (listsAttributes) {
            for (pugi::xml_attribute a = owner.first_attribute(); Raw(a); a = a.next_attribute())
                use(AttributeEntry(owner, a));
        }
    };
    const unsigned additions = AdditionsHere();
    if (builtAt_ == notBuilt) {
        // Counted first: the store never takes memory back.
        size_t count = 0;
        each([&count](const Entry &) { ++count; });
        entries_.clear();
        entries_.reserve(count);
        each([this](const Entry &entry) { entries_.push_back(entry); });
        // Without this, ObjectAt would make a second object for a node that ObjectFor had already
        // given one.
        if (madeByName_)
            AdoptObjectsMadeByName();
        ++revision_;
    } else if (additions != additionsSeen_) {
        // The nodes listed before stand in the same order among the new ones.
        size_t at = 0;
        // With a and c listed and b added between them: a matches at 0, b differs from c and goes
        // in at 1, then c matches at 2. This only inserts, so it relies on the old entries still
        // being there.
        each([this, &at](const Entry &entry) {
            if (at == entries_.size() || Raw(entries_[at].node) != Raw(entry.node)
                || entries_[at].attribute != entry.attribute)
                entries_.insert(entries_.begin() + ptrdiff_t(at), entry);
            ++at;
        });
        ++revision_;
    }
    // Stamped also when nothing was added here, as the document's count moves for changes at other
    // nodes too.
    builtAt_ = document().changes;
    additionsSeen_ = additions;
}

// Children and attributes are counted apart, so a new attribute does not set off a merge in the
// child list. A node without a record counts as 0, and looking does not create one.
unsigned TXMLNodeList::AdditionsHere() const
{
    if (ofAttribute() || document().additions.empty())
        return 0;
    const auto found = document().additions.find(owner_.node_);
    if (found == document().additions.end())
        return 0;
    return kind_ == Kind::Children ? found->second.children : found->second.attributes;
}

// Call it after Build and after putting the new entry in place: it marks this list as current, so
// anything not yet listed would be passed over. The raised count still shows another list of the
// same node that it has to merge.
void TXMLNodeList::Changed()
{
    ++revision_;
    XMLDocumentData::Additions &here = document().additions[owner_.node_];
    additionsSeen_ = ++(kind_ == Kind::Children ? here.children : here.attributes);
    builtAt_ = ++document().changes;
}

int TXMLNodeList::Count()
{
    Build();
    return int(entries_.size());
}

Ref<IXMLNode> TXMLNodeList::Nodes(int index)
{
    Build();
    // ObjectAt does not check its index, so a caller's is checked here.
    if (index < 0 || index >= int(entries_.size()))
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return Ref<IXMLNode>(ObjectAt(index));
}

// Turns a failed lookup into a new entry at the end, if doNodeAutoCreate allows it; an index of 0
// or more passes through.
int TXMLNodeList::OrMade(int index, const QString &name)
{
    if (index < 0) {
        if (!(document().options & doNodeAutoCreate))
            throw Exception(QStringLiteral("Node \"%1\" not found").arg(name));
        const QByteArray utf8 = name.toUtf8();
        index = kind_ == Kind::Children ? InsertElement(-1, utf8) : AppendAttribute(utf8);
    }
    return index;
}

// Constructed in place in memory obtained from the document, so it must not be deleted.
TXMLNodeList *TXMLNodeList::Make(TXMLNode &owner, Kind kind)
{
    return new (owner.document_->Allocate(sizeof(TXMLNodeList), alignof(TXMLNodeList))) TXMLNodeList(owner, kind);
}

TXMLNode *TXMLNodeList::ObjectFor(XMLName name)
{
    // A child list not listed yet, in a document without namespaces, finds the name by pugixml's
    // own search: reading a property lists no siblings.
    if (kind_ == Kind::Children && builtAt_ == notBuilt && !ofAttribute() && !document().namespaces
        && madeByNameCount_ < maxMadeByName) {
        // pugixml's first child of that name is the first entry of that qualified name (a node
        // with a name is an element here); none, and the listing's search tries local names.
        if (pugi::xml_node_struct *child = Raw(node().child(name.Utf8()))) {
            // The node may have been reached by name before; its object is found again here, so
            // that one node does not get two.
            TXMLNode *object = madeByName_;
            while (object && object->node_ != child)
                object = object->madeBefore_;
            if (!object) {
                const ChildClass *registration = ClassFor(Handle(child), name.Utf8());
                object
                    = NewObject(Handle(child), nullptr, registration ? registration->factory : &CreateNode<TXMLNode>);
                // Puts the object at the head of the chain: with B at the head, a new C points
                // back to B and becomes the head.
                object->madeBefore_ = std::exchange(madeByName_, object);
                ++madeByNameCount_;
            }
            Remember(name, {object, nullptr});
            return object;
        }
    }
    TXMLNode *object = ObjectAt(IndexFor(name.Text()));
    Remember(name, {object, nullptr});
    return object;
}

// Runs on a fresh listing, whose entries have no objects yet. Each object made is searched for
// through the entries, a cost that the limit maxMadeByName keeps small.
void TXMLNodeList::AdoptObjectsMadeByName()
{
    for (TXMLNode *made = madeByName_; made; made = made->madeBefore_) {
        for (Entry &entry : entries_) {
            if (Raw(entry.node) == made->node_) {
                entry.object = made;
                break;
            }
        }
    }
    madeByName_ = nullptr;
    madeByNameCount_ = 0;
}

Ref<IXMLNode> TXMLNodeList::Nodes(const QString &name)
{
    return Ref<IXMLNode>(ObjectAt(IndexFor(name)));
}

// A name not found gives an empty reference and adds nothing, whatever the document's options.
Ref<IXMLNode> TXMLNodeList::FindNode(const QString &name)
{
    const int index = IndexOf(name);
    return index < 0 ? Ref<IXMLNode>() : Ref<IXMLNode>(ObjectAt(index));
}

// The index must be valid. The result is null for a child that is not an element.
const char *TXMLNodeList::LocalNameAt(int index)
{
    Build();
    return LocalName(entries_[size_t(index)]);
}

pugi::xml_attribute TXMLNodeList::AttributeAt(int index)
{
    Build();
    return Handle(entries_[size_t(index)].attribute);
}

// Two passes, so that a full name wins over an earlier local one: among p:name and name, a search
// for "name" gives 1, not 0. Gives -1 when neither pass finds it.
int TXMLNodeList::IndexOf(const QString &name)
{
    Build();
    if (name.contains(u'\0'))
        return -1; // (no name holds one, and the document's end at one)
    const QByteArray utf8 = name.toUtf8();
    const bool inNamespace = kind_ == Kind::Children && document().namespaces;
    const QString requiredNamespace = inNamespace ? owner_.NamespaceURI() : QString();
    const auto inScope = [&requiredNamespace](const Entry &entry) {
        // An owner in no namespace sets no condition: its children then match by name alone.
        return requiredNamespace.isEmpty() || namespaceOfElement(entry.node) == requiredNamespace;
    };
    const auto named = [&utf8](const char *entryName) { return std::strcmp(entryName, utf8.constData()) == 0; };
    // The first entry whose qualified name is `name`, or else the first whose local name is.
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry &entry = entries_[i];
        if (entry.name && named(entry.name) && inScope(entry))
            return int(i);
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry &entry = entries_[i];
        const char *local = LocalName(entry);
        // Equal pointers mean a name without prefix, already tried above, or no name at all; the
        // latter must not reach strcmp.
        if (local != entry.name && named(local) && inScope(entry))
            return int(i);
    }
    return -1;
}

// The index must be valid. The object stays in its entry, so asking again gives the same one until
// the list is dropped.
TXMLNode *TXMLNodeList::ObjectAt(int index)
{
    Build();
    Entry &entry = entries_[size_t(index)];
    if (!entry.object) // (a child list names its elements alone)
    {
        const ChildClass *registered
            = kind_ == Kind::Children && entry.name ? ClassFor(entry.node, entry.name) : nullptr;
        entry.object = NewObject(entry.node, entry.attribute, registered ? registered->factory : &CreateNode<TXMLNode>);
    }
    return entry.object;
}

TXMLNode *TXMLNodeList::NewObject(pugi::xml_node node, pugi::xml_attribute_struct *attribute, NodeFactory factory)
{
    return factory(XMLNodeInit {&document(), Raw(node), attribute});
}

// A negative index, or one past the last entry, appends. Returns the position the node really got.
int TXMLNodeList::InsertNode(int index, pugi::xml_node_type type, const QByteArray &name)
{
    if (ofAttribute())
        throw Exception(QStringLiteral("The attribute \"%1\" cannot have child nodes").arg(owner_.NodeName()));
    Build();
    const bool atEnd = index < 0 || index >= int(entries_.size());
    pugi::xml_node created
        = atEnd ? node().append_child(type) : node().insert_child_before(type, entries_[size_t(index)].node);
    if (!created)
        throw Exception(QStringLiteral("Cannot add a node to \"%1\"").arg(owner_.NodeName()));
    if (!name.isEmpty())
        created.set_name(name.constData());
    const size_t position = atEnd ? entries_.size() : size_t(index);
    // Only after set_name, because the entry keeps a pointer to the node's name.
    entries_.insert(entries_.begin() + ptrdiff_t(position), ChildEntry(created));
    Changed();
    return int(position);
}

int TXMLNodeList::InsertElement(int index, const QByteArray &tagName)
{
    // Under doAutoPrefix a new child takes this element's prefix.
    const QByteArray prefix = node().type() == pugi::node_element ? prefixPart(node().name()) : QByteArray();
    // Under p:list, "item" becomes "p:item", while "q:item" stays as it is.
    const bool prefixed = (document().options & doAutoPrefix) && !prefix.isEmpty() && !tagName.contains(':');
    return InsertNode(index, pugi::node_element, prefixed ? prefix + ':' + tagName : tagName);
}

// Does not look for an attribute already bearing the name; OrMade comes here only with a negative
// index.
int TXMLNodeList::AppendAttribute(const QByteArray &name)
{
    if (owner_.NodeType() != TNodeType::Element)
        throw Exception(QStringLiteral("\"%1\" is not an element and has no attributes").arg(owner_.NodeName()));
    Build();
    const pugi::xml_attribute created = node().append_attribute(name.constData());
    if (!created)
        throw Exception(
            QStringLiteral("Cannot add attribute \"%1\" to \"%2\"").arg(QString::fromUtf8(name), owner_.NodeName()));
    entries_.push_back(AttributeEntry(node(), created));
    if (XMLDocumentData::DeclaresNamespace(name.constData()))
        document().NamespaceDeclared();
    Changed();
    return int(entries_.size() - 1);
}

// Gives an empty element a text node first, so there is something to write into.
pugi::xml_node TXMLNodeList::TextHolder()
{
    Build();
    if (entries_.empty())
        InsertNode(-1, pugi::node_pcdata, {});
    // The null type stands for more than one child: text beside a comment is refused as well.
    const pugi::xml_node_type only = entries_.size() == 1 ? entries_.front().node.type() : pugi::node_null;
    if (only != pugi::node_pcdata && only != pugi::node_cdata)
        throw Exception(QStringLiteral("Element does not contain a single text node"));
    return entries_.front().node;
}

// A tag counts by the full name or by the local one: "symbol" fits both symbol and w:symbol. The
// cheap tests, address and first character, come before strcmp, and the local part is worked out
// at most once per call.
const ChildClass *TXMLNodeList::ClassFor(pugi::xml_node child, const char *name) const
{
    const char *local = nullptr;
    const auto counts = [&](const ChildClass &registered) {
        // (A binding reads a tag by the literal its table registered: told by its address.)
        const char *tag = registered.tagUtf8.constData();
        if (tag != name && (*tag != *name || std::strcmp(tag, name) != 0)) {
            if (!local)
                local = localPart(name);
            // Here an equal address means there is no prefix, and the full name has already
            // failed.
            if (local == name || *tag != *local || std::strcmp(tag, local) != 0)
                return false;
        }
        // Without namespaces every node is in none: a registration naming one never counts.
        if (!document().namespaces)
            return registered.namespaceURI.isEmpty();
        // A registration without a namespace expects the child in its owner's.
        const QString required = registered.namespaceURI.isEmpty() ? owner_.NamespaceURI() : registered.namespaceURI;
        return namespaceOfElement(child) == required;
    };
    return LastRegistration(counts);
}

void TXMLNodeList::Register(const QString &tagName, NodeFactory factory, const QString &namespaceURI)
{
    // Copies: a name may be a view of its caller's buffer (QString::fromRawData).
    Register({tagName.toUtf8(), factory, QString(namespaceURI.constData(), namespaceURI.size())});
}

void TXMLNodeList::Register(const ChildClass &registration)
{
    const ChildClass *last = LastRegistration([&registration](const ChildClass &c) {
        return c.tagUtf8 == registration.tagUtf8 && c.namespaceURI == registration.namespaceURI;
    });
    if (last && last->factory == registration.factory)
        return; // the objects made so far are of that class already
    registered_.push_back(registration);
    RegistrationsChanged();
}

// The first table is kept by address and must outlive the list; once anything is registered, a
// further table is added class by class.
void TXMLNodeList::Register(const ChildClassTable &table)
{
    if (table_ || !registered_.empty()) {
        for (const ChildClass &registration : table.classes_)
            Register(registration);
        return;
    }
    table_ = &table;
    RegistrationsChanged();
}

void TXMLNodeList::RegistrationsChanged()
{
    // (A node object just made registers its classes before anything is listed.)
    if (builtAt_ != notBuilt || madeByName_)
        Relist();
}

// Forgets the objects along with the entries, since their classes may no longer be the registered
// ones; the next use lists in full and makes new ones. A reference obtained earlier is then no
// longer the object this list returns.
void TXMLNodeList::Relist()
{
    builtAt_ = notBuilt;
    entries_.clear();
    madeByName_ = nullptr;
    madeByNameCount_ = 0;
    ++revision_;
}
