// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// Inside the XML layer: a document's store, which owns its DOM and every node object and list
// made for it, destroyed together when the last reference to any of them goes; and the layer's
// handling of names.

#include "core/platform/xml_node.h"

#include <pugixml.hpp>

#include <bit>
#include <cstring>
#include <memory_resource>
#include <type_traits>
#include <unordered_map>
#include <vector>

// pugixml's handles are one pointer to the node's (or attribute's) structure, fixed by its ABI;
// converting between them is a call into the shared library, these convert in place.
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

/// A parsed document, its options, and the node objects made for it.
struct XMLDocumentData
{
    XMLDocumentData() { objects.reserve(32); } // (a click's reads make about 30)
    XMLDocumentData(const XMLDocumentData &) = delete;
    XMLDocumentData &operator=(const XMLDocumentData &) = delete;
    /// Destroys the node objects, the last made first, then the DOM.
    ~XMLDocumentData();

    /// Counts a namespace declaration made or changed: from now on names are looked up with
    /// namespaces, and what lists found by name is forgotten.
    void NamespaceDeclared()
    {
        namespaces = true;
        ++changes;
    }
    /// Whether an attribute of this name declares a namespace ("xmlns", "xmlns:…").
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

    void *Allocate(size_t size, size_t alignment) { return arena.allocate(size, alignment); }

    pugi::xml_document dom;
    TXMLDocOptions options;
    /// Whether the document may declare a namespace; while it does not, every node is in no
    /// namespace and the layer skips looking namespaces up.
    bool namespaces = false;
    int references = 0;
    /// Memory for the node objects and lists, given back all at once; the first 8 KB hold what
    /// a click's reads make.
    std::pmr::monotonic_buffer_resource arena {8 * 1024};
    /// How many nodes the layer added and namespace declarations it set: while it stands still,
    /// every list is up to date and every remembered look-up holds.
    unsigned changes = 0;
    /// The nodes the layer added under one node, children and attributes apart: a list of that
    /// node (through another object for it) that has not seen them all adds the entries it lacks.
    struct Additions
    {
        unsigned children = 0;
        unsigned attributes = 0;
    };
    std::pmr::unordered_map<const void *, Additions> additions {&arena};

    std::pmr::vector<TXMLNode *> objects {&arena};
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
} // namespace xml
