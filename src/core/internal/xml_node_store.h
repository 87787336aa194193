// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// Inside the XML layer: a document's store, which owns its parsed DOM and every node object and
// node list made for it, allocated from one arena and destroyed together when the last
// reference to the document or to any of its nodes goes; and the layer's handling of names.
// Only the layer's own sources include this header.

#include "core/platform/xml_node.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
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
    // Room for the node objects a click's reads make: the store takes no memory back.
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
    /// Memory for the node objects and lists, given back all at once.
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

// The layer's handling of names.
namespace xml {
/// The name after its prefix, in the document's UTF-8.
inline const char *localPart(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}
QByteArray prefixPart(const char *name);
/// The namespace that `prefix` stands for at `element`, from the declarations in scope.
QString namespaceOfPrefix(pugi::xml_node element, const QByteArray &prefix);
QString namespaceOfElement(pugi::xml_node element);
/// Whether `name` and the UTF-8 text `utf8` are the same name, without converting either in the
/// usual case of an ASCII name.
bool sameName(QStringView name, const char *utf8);
/// sameName, deciding most names by their first character before the call.
inline bool matchesName(QStringView name, const char *utf8)
{
    const char16_t first = name.isEmpty() ? u'\0' : name.front().unicode();
    return (first >= 0x80 || char16_t(static_cast<unsigned char>(*utf8)) == first) && sameName(name, utf8);
}
/// `name` as the document writes it, in `buffer`, when it is ASCII and fits (a binding's names
/// are); else null.
const char *asciiName(QStringView name, std::array<char, 64> &buffer);
} // namespace xml
