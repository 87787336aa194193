// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/xml_node.h"

#include "xml_node_store.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {
const char *localPart(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

QByteArray prefixPart(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? QByteArray(name, colon - name) : QByteArray();
}

// The namespace that `prefix` stands for at `element`, from the declarations in scope.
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

QString namespaceOfElement(pugi::xml_node element)
{
    return namespaceOfPrefix(element, prefixPart(element.name()));
}

// Whether `name` and the UTF-8 text `utf8` are the same name, without converting either
// in the usual case of an ASCII name.
bool sameName(QStringView name, const char *utf8)
{
    qsizetype i = 0;
    for (; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80)
            return name.toUtf8() == utf8;
        if (c == 0 || c != char16_t(static_cast<unsigned char>(utf8[i])))
            return false; // (an XML name holds no NUL, and the C string ends at one)
    }
    return utf8[i] == '\0';
}

// Whether two texts share their characters, or both have none (null texts): the same text,
// told without comparing it.
bool sameData(const QString &a, const QString &b)
{
    return a.data_ptr().data() == b.data_ptr().data() && a.size() == b.size();
}

bool sameText(const QString &a, const QString &b)
{
    return sameData(a, b) || a == b;
}

// Whether `chain` (or null) ends with the registration of `factory` for the tag in the namespace.
bool endsWith(const ChildClasses *chain, const QString &tagName, NodeFactory factory, const QString &namespaceURI)
{
    return chain && chain->factory == factory && sameText(chain->tagName, tagName)
        && sameText(chain->namespaceURI, namespaceURI);
}

// Whether two UTF-8 names are the same, most told apart by their first byte before the call.
bool sameUtf8(const char *name, const char *utf8)
{
    return *name == *utf8 && std::strcmp(name, utf8) == 0;
}

// `name` as the document writes it, in `buffer`, when it is ASCII and fits (a binding's names
// are); else null.
const char *asciiName(QStringView name, std::array<char, 64> &buffer)
{
    if (name.size() >= qsizetype(buffer.size()))
        return nullptr;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c == 0 || c >= 0x80)
            return nullptr;
        buffer[size_t(i)] = char(c);
    }
    buffer[size_t(name.size())] = '\0';
    return buffer.data();
}

// sameName, deciding most names by their first character before the call.
bool matchesName(QStringView name, const char *utf8)
{
    const char16_t first = name.isEmpty() ? u'\0' : name.front().unicode();
    return (first >= 0x80 || char16_t(static_cast<unsigned char>(*utf8)) == first) && sameName(name, utf8);
}

// The class registered in `chain` for the child element `child` named `name` of `owner`.
NodeFactory classFor(const ChildClasses *chain, const XMLDocumentData &document, const TXMLNode &owner,
                     pugi::xml_node child, const char *name)
{
    const char *local = nullptr;
    // The last registration of a tag is the one that counts: the chain is searched from it.
    for (const ChildClasses *registered = chain; registered; registered = registered->before) {
        const char *tag = registered->tagUtf8.constData();
        if (!sameUtf8(tag, name)) {
            if (!local)
                local = localPart(name);
            if (local == name || !sameUtf8(tag, local))
                continue;
        }
        // Without namespaces in the document every node is in none: only a registration for
        // the parent's namespace (none) matches, not one naming a namespace.
        if (!document.namespaces) {
            if (registered->namespaceURI.isEmpty())
                return registered->factory;
            continue;
        }
        const QString required = registered->namespaceURI.isEmpty() ? owner.NamespaceURI() : registered->namespaceURI;
        if (namespaceOfElement(child) == required)
            return registered->factory;
    }
    return &CreateNode<TXMLNode>;
}

// The registration in `chain` that counts for a child element named `name` exactly, in a
// document without namespaces, when it is a tag without a prefix (so that no other
// registration can count for the element by its local name); else null. A binding registers a
// tag and reads it by the same literal, whose text is then told by its address.
const ChildClasses *unprefixedRegistration(const ChildClasses *chain, const QString &name)
{
    for (const ChildClasses *registered = chain; registered; registered = registered->before) {
        if (registered->namespaceURI.isEmpty() && sameText(registered->tagName, name))
            return registered->prefixed ? nullptr : registered;
    }
    return nullptr;
}

struct StringWriter : pugi::xml_writer
{
    std::string text;
    void write(const void *data, size_t size) override { text.append(static_cast<const char *>(data), size); }
};
} // namespace

// --- the store ---

NodeArena::~NodeArena()
{
    while (last_) {
        Block *block = std::exchange(last_, last_->before);
        ::operator delete(block);
    }
}

void *NodeArena::AllocateInNewBlock(size_t size, size_t alignment)
{
    // A block begins with the link to the one before; what it hands out follows.
    const size_t blockSize = std::max(nextBlock_, sizeof(Block) + size + alignment);
    void *memory = ::operator new(blockSize);
    last_ = new (memory) Block {last_};
    next_ = reinterpret_cast<std::uintptr_t>(last_ + 1);
    end_ = reinterpret_cast<std::uintptr_t>(memory) + blockSize;
    nextBlock_ = std::min(2 * nextBlock_, largestBlock);
    return Allocate(size, alignment);
}

XMLDocumentData::~XMLDocumentData()
{
    for (auto kept = objects.rbegin(); kept != objects.rend(); ++kept)
        kept->destroy(kept->object);
}

namespace {
// Every chain of child classes the program has registered, by what it extends and with what.
class ChildClassChains
{
public:
    const ChildClasses *Extend(const ChildClasses *before, const QString &tagName, NodeFactory factory,
                               const QString &namespaceURI)
    {
        const std::lock_guard lock(mutex_);
        return Made(before, tagName, factory, namespaceURI);
    }

    /// The chain of the one registration that a list without any begins with: found without a
    /// lock in a table that the lock only ever adds to, else made and added. The table holds one
    /// entry for each first registration that the program's node classes make.
    const ChildClasses *First(const QString &tagName, NodeFactory factory, const QString &namespaceURI)
    {
        const size_t start = StartOf(factory);
        for (size_t probe = 0; probe < firsts_.size(); ++probe) {
            const ChildClasses *first = firsts_[(start + probe) % firsts_.size()].load(std::memory_order_acquire);
            if (!first)
                break;
            if (endsWith(first, tagName, factory, namespaceURI))
                return first;
        }
        return FirstAnew(tagName, factory, namespaceURI);
    }

private:
    static size_t StartOf(NodeFactory factory)
    {
        // The top six bits of the address's hash: 0-63.
        return size_t(std::uint64_t(reinterpret_cast<std::uintptr_t>(factory)) * 0x9e3779b97f4a7c15ULL >> 58);
    }

    [[gnu::cold]] const ChildClasses *FirstAnew(const QString &tagName, NodeFactory factory,
                                                const QString &namespaceURI)
    {
        const std::lock_guard lock(mutex_);
        const ChildClasses *first = Made(nullptr, tagName, factory, namespaceURI);
        const size_t start = StartOf(factory);
        for (size_t probe = 0; probe < firsts_.size(); ++probe) {
            std::atomic<const ChildClasses *> &slot = firsts_[(start + probe) % firsts_.size()];
            const ChildClasses *held = slot.load(std::memory_order_relaxed);
            if (held == first)
                break;
            if (!held) {
                slot.store(first, std::memory_order_release);
                break;
            }
        }
        return first; // (with the table full, it is found under the lock every time)
    }

    struct Key
    {
        const ChildClasses *before;
        QString tagName;
        QString namespaceURI;
        NodeFactory factory;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const noexcept
        {
            return qHashMulti(0, key.before, key.tagName, key.namespaceURI,
                              reinterpret_cast<const void *>(key.factory));
        }
    };

    // Under the lock.
    const ChildClasses *Made(const ChildClasses *before, const QString &tagName, NodeFactory factory,
                             const QString &namespaceURI)
    {
        // Copies of the characters: the chain lives as long as the program, and a name may be a
        // view of its caller's buffer (QString::fromRawData).
        const QString tag(tagName.constData(), tagName.size());
        const QString space(namespaceURI.constData(), namespaceURI.size());
        std::unique_ptr<ChildClasses> &chain = chains_[Key {before, tag, space, factory}];
        if (!chain)
            chain.reset(new ChildClasses {before, tag, space, factory, tag.toUtf8(), tag.contains(u':')});
        return chain.get();
    }

    std::array<std::atomic<const ChildClasses *>, 64> firsts_ {};
    std::mutex mutex_;
    std::unordered_map<Key, std::unique_ptr<ChildClasses>, KeyHash> chains_;
};

ChildClassChains &childClassChains()
{
    static ChildClassChains chains;
    return chains;
}

// ExtendChildClasses for a list without registrations.
[[gnu::noinline]] const ChildClasses *firstChildClasses(const QString &tagName, NodeFactory factory,
                                                        const QString &namespaceURI)
{
    return childClassChains().First(tagName, factory, namespaceURI);
}

// ExtendChildClasses for a registration whose texts are not those that the registration
// `before` led to last was made with: once for each registration of a class, and again where
// two classes whose registrations begin alike take turns.
[[gnu::cold]] const ChildClasses *extendAnew(const ChildClasses *before, const QString &tagName, NodeFactory factory,
                                             const QString &namespaceURI)
{
    // The same registration, made with texts of its own.
    const ChildClasses *last = before->extended.load(std::memory_order_acquire);
    if (endsWith(last, tagName, factory, namespaceURI))
        return last;
    // A tag registered before for the same class changes nothing.
    for (const ChildClasses *registered = before; registered; registered = registered->before) {
        if (sameText(registered->tagName, tagName) && sameText(registered->namespaceURI, namespaceURI)) {
            if (registered->factory == factory)
                return before;
            break;
        }
    }
    const ChildClasses *next = childClassChains().Extend(before, tagName, factory, namespaceURI);
    before->extended.store(next, std::memory_order_release);
    return next;
}
} // namespace

const ChildClasses *ExtendChildClasses(const ChildClasses *before, const QString &tagName, NodeFactory factory,
                                       const QString &namespaceURI)
{
    if (!before)
        return firstChildClasses(tagName, factory, namespaceURI);
    // The next object of a class registers with the same texts (its literals) as the one before.
    const ChildClasses *next = before->extended.load(std::memory_order_acquire);
    if (endsWith(next, tagName, factory, namespaceURI))
        return next;
    return extendAnew(before, tagName, factory, namespaceURI);
}

ChildClassTable::ChildClassTable(std::initializer_list<Registration> registrations) : registrations_(registrations)
{
    for (const Registration &registration : registrations_)
        fromNone_
            = ExtendChildClasses(fromNone_, registration.tagName, registration.factory, registration.namespaceURI);
}

QString NamespaceOf(const XMLDocumentData &document, pugi::xml_node node, pugi::xml_attribute attribute)
{
    // Without declarations only the prefix "xml" has a namespace, bound by XML itself.
    if (!document.namespaces) {
        const char *name = attribute ? attribute.name() : node.type() == pugi::node_element ? node.name() : "";
        return prefixPart(name) == "xml" ? namespaceOfPrefix(node, "xml") : QString();
    }
    if (attribute) {
        // An attribute without a prefix is in no namespace, whatever its element's is.
        const QByteArray prefix = prefixPart(attribute.name());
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
    init.document->objects.push_back({object, &TXMLNode::Destroy});
}

// --- TXMLNodeList ---

TXMLNodeList::TXMLNodeList(TXMLNode &owner, Kind kind)
    : owner_(owner), document_(*owner.document_), kind_(kind), entries_(&owner.document_->arena)
{}

void TXMLNodeList::Touched()
{
    ++revision_;
}

void *TXMLNodeList::QueryInterface(const QUuid &iid)
{
    if (IsInterface(iid, IXMLNodeList::IID))
        return static_cast<IXMLNodeList *>(this);
    if (IsInterface(iid, IInterface::IID))
        return static_cast<IInterface *>(this);
    return nullptr;
}

void TXMLNodeList::AddRef() noexcept
{
    owner_.AddRef();
}

void TXMLNodeList::Release() noexcept
{
    owner_.Release();
}

TXMLNodeList::Entry TXMLNodeList::ChildEntry(pugi::xml_node child)
{
    return {child, nullptr, nullptr, child.type() == pugi::node_element ? child.name() : nullptr, nullptr};
}

TXMLNodeList::Entry TXMLNodeList::AttributeEntry(pugi::xml_node element, pugi::xml_attribute attribute)
{
    return {element, Raw(attribute), nullptr, attribute.name(), nullptr};
}

const char *TXMLNodeList::LocalName(Entry &entry)
{
    if (!entry.localName && entry.name)
        entry.localName = localPart(entry.name);
    return entry.localName;
}

void TXMLNodeList::BringUpToDate()
{
    const pugi::xml_node owner = node();
    const bool listsChildren = kind_ == Kind::Children && !ofAttribute();
    const bool listsAttributes = kind_ == Kind::Attributes && !ofAttribute();
    // What the list lists, walked without pugixml's iterators (each of whose steps is a call).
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
        // A first listing, or one after Relist, which reuses the entries' memory. Counted first,
        // so that the store, which never takes memory back, gives exactly what they need.
        size_t count = 0;
        each([&count](const Entry &) { ++count; });
        entries_.clear();
        entries_.reserve(count);
        each([this](const Entry &entry) { entries_.push_back(entry); });
        if (madeByName_)
            AdoptObjectsMadeByName();
        Touched();
    } else if (additions != additionsSeen_) {
        // The nodes listed before stand in the same order among the new ones.
        size_t at = 0;
        each([this, &at](const Entry &entry) {
            if (at == entries_.size() || Raw(entries_[at].node) != Raw(entry.node)
                || entries_[at].attribute != entry.attribute)
                entries_.insert(entries_.begin() + ptrdiff_t(at), entry);
            ++at;
        });
        Touched();
    }
    builtAt_ = document().changes;
    additionsSeen_ = additions;
}

unsigned TXMLNodeList::AdditionsHere() const
{
    // A document read, not written, has no additions to look up.
    if (ofAttribute() || document().additions.empty())
        return 0;
    const auto found = document().additions.find(owner_.node_);
    if (found == document().additions.end())
        return 0;
    return kind_ == Kind::Children ? found->second.children : found->second.attributes;
}

void TXMLNodeList::Changed()
{
    Touched();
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
    if (index < 0 || index >= int(entries_.size()))
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return Ref<IXMLNode>(ObjectAt(index));
}

int TXMLNodeList::IndexFor(const QString &name)
{
    int index = IndexOf(name);
    if (index < 0) {
        if (!(document().options & doNodeAutoCreate))
            throw Exception(QStringLiteral("Node \"%1\" not found").arg(name));
        const QByteArray utf8 = name.toUtf8();
        index = kind_ == Kind::Children ? InsertElement(-1, utf8) : AppendAttribute(utf8);
    }
    return index;
}

TXMLNodeList *TXMLNodeList::Make(TXMLNode &owner, Kind kind)
{
    return new (owner.document_->Allocate(sizeof(TXMLNodeList), alignof(TXMLNodeList))) TXMLNodeList(owner, kind);
}

TXMLNode *TXMLNodeList::ObjectFor(const QString &name)
{
    // A child list not listed yet, in a document without namespaces, looks a registered tag (by
    // its UTF-8) or a short ASCII name (a binding's) up by pugixml's own search: a property that
    // passes through an element lists none of its children but those it reads.
    if (kind_ == Kind::Children && builtAt_ == notBuilt && !ofAttribute() && !document().namespaces
        && madeByNameCount_ < maxMadeByName) {
        // A registered tag comes with its UTF-8 and its class; another name is converted.
        const ChildClasses *registration = unprefixedRegistration(childClasses_, name);
        std::array<char, 64> buffer;
        const char *utf8 = registration ? registration->tagUtf8.constData() : asciiName(name, buffer);
        // pugixml's first child of that name: the first entry whose qualified name it is; none,
        // and the listing's search tries local names, then creates one. (A node with a name is
        // an element: the layer parses no declarations or processing instructions, and makes
        // none.)
        if (pugi::xml_node_struct *child = utf8 ? Raw(node().child(utf8)) : nullptr) {
            TXMLNode *object = madeByName_;
            while (object && object->node_ != child)
                object = object->madeBefore_;
            if (!object) {
                const NodeFactory factory = registration
                    ? registration->factory
                    : classFor(childClasses_, document(), owner_, Handle(child), utf8);
                object = NewObject(Handle(child), nullptr, factory);
                object->madeBefore_ = std::exchange(madeByName_, object);
                ++madeByNameCount_;
            }
            Remember(name, Answer(-2, object));
            return object;
        }
    }
    const int index = IndexFor(name);
    TXMLNode *object = ObjectAt(index);
    // Beside the index IndexOf remembered, unless the entry was made just now.
    if (const int slot = SlotOf(name); slot >= 0)
        found_[size_t(slot)].answer.object = object;
    else
        Remember(name, Answer(index, object));
    return object;
}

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
    return Ref<IXMLNode>(ObjectFor(name));
}

Ref<IXMLNode> TXMLNodeList::FindNode(const QString &name)
{
    const int index = IndexOf(name);
    return index < 0 ? Ref<IXMLNode>() : Ref<IXMLNode>(ObjectAt(index));
}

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

int TXMLNodeList::IndexOf(const QString &name)
{
    // While the document has not changed since the memo was made, the entries were up to date
    // then and are still.
    if (const int index = Remembered(name); index > -2)
        return index;
    Build();
    const int index = Search(name);
    Remember(name, Answer(index));
    return index;
}

int TXMLNodeList::Search(QStringView name)
{
    const bool inNamespace = kind_ == Kind::Children && document().namespaces;
    const QString requiredNamespace = inNamespace ? owner_.NamespaceURI() : QString();
    const auto inScope = [&requiredNamespace](const Entry &entry) {
        return requiredNamespace.isEmpty() || namespaceOfElement(entry.node) == requiredNamespace;
    };
    // A short ASCII name (a binding's) is compared byte by byte with the document's names.
    std::array<char, 64> buffer;
    const char *ascii = asciiName(name, buffer);
    const auto named = [&](const char *utf8) { return ascii ? sameUtf8(ascii, utf8) : matchesName(name, utf8); };
    // The first entry whose qualified name is `name`, or else the first whose local name is.
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry &entry = entries_[i];
        if (entry.name && named(entry.name) && inScope(entry))
            return int(i);
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry &entry = entries_[i];
        const char *local = LocalName(entry);
        if (local != entry.name && named(local) && inScope(entry))
            return int(i);
    }
    return -1;
}

TXMLNode *TXMLNodeList::ObjectAt(int index)
{
    Build();
    Entry &entry = entries_[size_t(index)];
    if (!entry.object) // (a child list names its elements alone)
        entry.object = NewObject(entry.node, entry.attribute,
                                 kind_ == Kind::Children && entry.name
                                     ? classFor(childClasses_, document(), owner_, entry.node, entry.name)
                                     : &CreateNode<TXMLNode>);
    return entry.object;
}

TXMLNode *TXMLNodeList::NewObject(pugi::xml_node node, pugi::xml_attribute_struct *attribute, NodeFactory factory)
{
    return factory(XMLNodeInit {&document(), Raw(node), attribute});
}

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
    entries_.insert(entries_.begin() + ptrdiff_t(position), ChildEntry(created));
    Changed();
    return int(position);
}

int TXMLNodeList::InsertElement(int index, const QByteArray &tagName)
{
    // Under doAutoPrefix a new child takes this element's prefix.
    const QByteArray prefix = node().type() == pugi::node_element ? prefixPart(node().name()) : QByteArray();
    const bool prefixed = (document().options & doAutoPrefix) && !prefix.isEmpty() && !tagName.contains(':');
    return InsertNode(index, pugi::node_element, prefixed ? prefix + ':' + tagName : tagName);
}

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

pugi::xml_node TXMLNodeList::TextHolder()
{
    Build();
    if (entries_.empty())
        InsertNode(-1, pugi::node_pcdata, {});
    const pugi::xml_node_type only = entries_.size() == 1 ? entries_.front().node.type() : pugi::node_null;
    if (only != pugi::node_pcdata && only != pugi::node_cdata)
        throw Exception(QStringLiteral("Element does not contain a single text node"));
    return entries_.front().node;
}

void TXMLNodeList::Register(const QString &tagName, NodeFactory factory, const QString &namespaceURI)
{
    UseChildClasses(ExtendChildClasses(childClasses_, tagName, factory, namespaceURI));
}

void TXMLNodeList::Register(const ChildClassTable &table)
{
    if (!childClasses_) {
        UseChildClasses(table.fromNone_);
        return;
    }
    for (const ChildClassTable::Registration &registration : table.registrations_)
        Register(registration.tagName, registration.factory, registration.namespaceURI);
}

void TXMLNodeList::UseChildClasses(const ChildClasses *chain)
{
    if (chain == childClasses_)
        return; // the objects made so far are of those classes already
    childClasses_ = chain;
    // Nothing listed or made yet (a node object just made registers its classes first):
    // nothing to list anew.
    if (builtAt_ != notBuilt || madeByName_)
        Relist();
}

void TXMLNodeList::Relist()
{
    builtAt_ = notBuilt;
    entries_.clear();
    madeByName_ = nullptr;
    madeByNameCount_ = 0;
    Touched();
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
    if (children_)
        children_->~TXMLNodeList();
    if (attributes_)
        attributes_->~TXMLNodeList();
}

void *TXMLNode::QueryInterface(const QUuid &iid)
{
    if (IsInterface(iid, IXMLNode::IID))
        return static_cast<IXMLNode *>(this);
    if (IsInterface(iid, IInterface::IID))
        return static_cast<IInterface *>(this);
    return nullptr;
}

void TXMLNode::AddRef() noexcept
{
    document_->AddRef();
}

void TXMLNode::Release() noexcept
{
    document_->Release();
}

TXMLDocOptions TXMLNode::Options() const
{
    return document_->options;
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

TXMLNode &TXMLNode::ChildNode(const QString &tagName)
{
    TXMLNodeList &children = Children();
    if (TXMLNode *remembered = children.RememberedObject(tagName))
        return *remembered;
    return *children.ObjectFor(tagName);
}

QString TXMLNode::AttributeText(const QString &name)
{
    return QString::fromUtf8(AttributeUtf8(name));
}

const char *TXMLNode::AttributeUtf8(const QString &name)
{
    if (pugi::xml_attribute_struct *remembered = Attributes().RememberedAttribute(name))
        return Handle(remembered).value();
    return FindAttribute(name).value();
}

pugi::xml_attribute TXMLNode::FindAttribute(const QString &name)
{
    // An element's attributes are few: they are searched where they stand, as the attribute
    // list searches them (the qualified name, else the local name), without listing them; the
    // list remembers what was found for the next reads of the same name (see AttributeUtf8).
    TXMLNodeList &attributes = Attributes();
    if (!attribute_) { // (only an element has attributes, a text or the document none)
        // The qualified name by pugixml's own search where it can compare bytes; else, and for
        // a local name, one pass of ours.
        const pugi::xml_node element = Node();
        std::array<char, 64> buffer;
        const char *ascii = asciiName(name, buffer);
        pugi::xml_attribute_struct *found = ascii ? Raw(element.attribute(ascii)) : nullptr;
        if (!found) {
            pugi::xml_attribute_struct *byLocalName = nullptr;
            for (pugi::xml_attribute a = element.first_attribute(); Raw(a) && !found; a = a.next_attribute()) {
                const char *qualified = a.name();
                if (matchesName(name, qualified)) {
                    found = Raw(a);
                } else if (!byLocalName) {
                    const char *local = localPart(qualified);
                    if (local != qualified && matchesName(name, local))
                        byLocalName = Raw(a);
                }
            }
            if (!found)
                found = byLocalName;
        }
        if (found) {
            attributes.RememberAttribute(name, found);
            return Handle(found);
        }
    }
    // None of that name: the list's look-up, which makes it empty under doNodeAutoCreate and
    // else raises.
    return attributes.AttributeAt(attributes.IndexFor(name));
}

TNodeType TXMLNode::NodeType() const
{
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
        // The usual element of one text is read where it stands, without listing its children;
        // any other goes through the list, which adds the empty text or raises.
        const pugi::xml_node first = Node().first_child();
        const pugi::xml_node_type type = first.type();
        if ((type == pugi::node_pcdata || type == pugi::node_cdata) && !Raw(first.next_sibling()))
            return QString::fromUtf8(first.value());
        return QString::fromUtf8(Children().TextHolder().value());
    }
    return QString::fromUtf8(Node().value());
}

void TXMLNode::SetText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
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
    const pugi::xml_node element = NodeType() == TNodeType::Element ? Node() : pugi::xml_node();
    if (const pugi::xml_attribute a = element.attribute(name.toUtf8().constData()))
        return Variant(QString::fromUtf8(a.value()));
    return Options() & doAttrNull ? Variant() : Variant(QString());
}

void TXMLNode::SetAttribute(const QString &name, const Variant &value)
{
    const QByteArray utf8 = name.toUtf8();
    if (XMLDocumentData::DeclaresNamespace(utf8.constData()))
        document_->NamespaceDeclared();
    pugi::xml_attribute a
        = NodeType() == TNodeType::Element ? Node().attribute(utf8.constData()) : pugi::xml_attribute();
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
    if (!name || !matchesName(itemTag_, name))
        return false;
    return Children().ObjectAt(childIndex)->QueryInterface(itemInterface_) != nullptr;
}

void TXMLNodeCollection::IndexItems(size_t wanted)
{
    TXMLNodeList &children = Children();
    const int count = children.Count(); // brings the list up to date first
    if (itemsAt_ != children.Revision()) {
        items_.clear();
        // Room for the first few items in one allocation (a click reads three); more grow as
        // they are read.
        items_.reserve(std::min(size_t(count), size_t(16)));
        looked_ = 0;
        itemsAt_ = children.Revision();
    }
    for (; items_.size() < wanted && looked_ < count; ++looked_) {
        if (IsItem(looked_))
            items_.push_back(looked_);
    }
}

int TXMLNodeCollection::Count()
{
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
    // Read before, with nothing changed since: the item's object straight from the index.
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
    if (index < 0 || index >= int(items_.size()))
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *Children().ObjectAt(items_[size_t(index)]);
}

Ref<IXMLNode> TXMLNodeCollection::AddItem(int index)
{
    if (itemTag_.isEmpty())
        throw Exception(QStringLiteral("ItemTag property is not initialized"));
    return AddChild(itemTag_, index);
}
