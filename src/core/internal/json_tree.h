// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// A JSON text read whole into a small tree that keeps every number's text exactly as written
// ("28.0", "-0.0", "4.80"), so that a value can be shown as its sender wrote it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <type_traits>
#include <vector>

class JsonTree
{
    struct Node;

public:
    enum class Kind : std::uint8_t { Missing, Null, False, True, Number, String, Array, Object };

    /// One value of the tree; a missing one (Kind::Missing) where a lookup found nothing. Valid
    /// while its tree lives (a tree is neither copied nor moved, so it stays where it was made).
    class Value
    {
    public:
        Value() = default; ///< missing
        Kind kind() const;
        /// A number's text as written, a string's text decoded to UTF-8; empty for anything else.
        QByteArrayView text() const;
        /// The last member called `name` of an object; missing when there is none or this is no
        /// object.
        Value member(QByteArrayView name) const;
        /// The first element of an array or member of an object; missing when there is none.
        Value first() const;
        /// The element or member after this one in its array or object; missing after the last.
        Value next() const;
        /// Becomes next().
        void moveNext() { *this = next(); }
        /// How many elements or members an array or object holds; 0 for anything else.
        qsizetype size() const;

    private:
        friend class JsonTree;
        Value(const JsonTree *tree, const Node *node) : tree_(tree), node_(node) {}
        const JsonTree *tree_ = nullptr;
        const Node *node_ = nullptr;
    };

    /// Reads `text` (UTF-8). A text that is not JSON gives a tree whose root is missing and whose
    /// Error() says why and where.
    explicit JsonTree(QByteArray text);
    // Its values point into it: a copy or a move would leave them pointing at the old one.
    JsonTree(const JsonTree &) = delete;
    JsonTree &operator=(const JsonTree &) = delete;

    Value Root() const;
    /// Empty when the text was read; else "WHAT at byte N".
    QString Error() const { return error_; }

private:
    friend class JsonTreeBuilder;
    static constexpr std::uint32_t none = UINT32_MAX;
    struct Node
    {
        Kind kind;
        std::uint32_t textOffset = 0, textSize = 0; // into the decoded buffer
        std::uint32_t keyOffset = 0, keySize = 0; // a member's name
        std::uint32_t first = none, next = none, size = 0;
    };
    QByteArrayView slice(std::uint32_t offset, std::uint32_t size) const;

    QByteArray buffer_; // the text, its strings decoded in place
    std::vector<Node> nodes_;
    QString error_;
};

static_assert(!std::is_copy_constructible_v<
                  JsonTree> && !std::is_move_constructible_v<JsonTree> && !std::is_move_assignable_v<JsonTree>,
              "a JsonTree stays where it was made: its values point into it");
