// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "json_tree.h"

// RapidJSON's reader, because it hands over a number's text as it stands
// (kParseNumbersAsStringsFlag) and decodes strings in place without allocating; QJsonDocument
// keeps only the double. In place it needs no stack of its own (its iterative parser's stack
// does arithmetic on a null pointer in RapidJSON 1.1); it recurses once a level of nesting, so
// the builder refuses to go deeper than a JSON answer of ours ever does.
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

// Builds the tree from the reader's events: each value a node appended in document order,
// linked to its container's children.
class JsonTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonTreeBuilder>
{
public:
    using Kind = JsonTree::Kind;
    explicit JsonTreeBuilder(JsonTree &tree) : tree_(tree), base_(tree.buffer_.constData()) {}

    /// Whether the text was refused for nesting deeper than maxDepth.
    bool tooDeep = false;

    bool Null() { return add(Kind::Null); }
    bool Bool(bool value) { return add(value ? Kind::True : Kind::False); }
    bool RawNumber(const char *text, rapidjson::SizeType size, bool) { return add(Kind::Number, text, size); }
    bool String(const char *text, rapidjson::SizeType size, bool) { return add(Kind::String, text, size); }
    bool Key(const char *text, rapidjson::SizeType size, bool)
    {
        key_ = {offsetOf(text), size};
        return true;
    }
    bool StartObject() { return open(Kind::Object); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(Kind::Array); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    struct Open
    {
        std::uint32_t node, lastChild;
    };

    std::uint32_t offsetOf(const char *text) const { return std::uint32_t(text - base_); }

    bool add(Kind kind, const char *text = nullptr, rapidjson::SizeType size = 0)
    {
        auto &nodes = tree_.nodes_;
        const auto index = std::uint32_t(nodes.size());
        JsonTree::Node node {kind};
        if (text) {
            node.textOffset = offsetOf(text);
            node.textSize = size;
        }
        if (!open_.empty()) {
            Open &container = open_.back();
            node.keyOffset = key_.first;
            node.keySize = key_.second;
            JsonTree::Node &parent = nodes[container.node];
            if (container.lastChild == JsonTree::none)
                parent.first = index;
            else
                nodes[container.lastChild].next = index;
            container.lastChild = index;
            ++parent.size;
        }
        nodes.push_back(node);
        return true;
    }

    static constexpr size_t maxDepth = 64;

    bool open(Kind kind)
    {
        if (open_.size() == maxDepth) {
            tooDeep = true;
            return false;
        }
        add(kind);
        open_.push_back({std::uint32_t(tree_.nodes_.size() - 1), JsonTree::none});
        return true;
    }
    bool close()
    {
        open_.pop_back();
        return true;
    }

    JsonTree &tree_;
    const char *base_;
    std::vector<Open> open_;
    std::pair<std::uint32_t, std::uint32_t> key_ {0, 0};
};

JsonTree::JsonTree(QByteArray text) : buffer_(std::move(text))
{
    // The reader stops at a zero byte, which JSON never holds unescaped: refuse the text there,
    // rather than read only what comes before it.
    if (const qsizetype zero = buffer_.indexOf('\0'); zero >= 0) {
        error_ = QStringLiteral("A zero byte at byte %1").arg(zero);
        return;
    }
    // RapidJSON 1.1's UTF-8 check takes all of a multibyte sequence's continuation bytes without
    // stopping at the end of the text: zero bytes after it keep those reads inside the buffer,
    // where they fail the check.
    buffer_.append(QByteArray(3, '\0'));
    // Decoding in place writes into the buffer: data() makes it ours (and it is zero-terminated,
    // as a QByteArray always is).
    rapidjson::InsituStringStream stream(buffer_.data());
    nodes_.reserve(std::size_t(buffer_.size() / 8 + 4));
    JsonTreeBuilder builder(*this);
    rapidjson::Reader reader;
    constexpr unsigned flags
        = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;
    const rapidjson::ParseResult result = reader.Parse<flags>(stream, builder);
    if (result.IsError()) {
        nodes_.clear();
        QString what = builder.tooDeep ? QStringLiteral("Nested deeper than 64 levels")
                                       : QString::fromUtf8(rapidjson::GetParseError_En(result.Code()));
        if (what.endsWith(u'.'))
            what.chop(1);
        error_ = QStringLiteral("%1 at byte %2").arg(what).arg(result.Offset());
    }
}

JsonTree::Value JsonTree::Root() const
{
    return {this, nodes_.empty() ? nullptr : &nodes_.front()};
}

QByteArrayView JsonTree::slice(std::uint32_t offset, std::uint32_t size) const
{
    return QByteArrayView(buffer_.constData() + offset, size);
}

JsonTree::Kind JsonTree::Value::kind() const
{
    return node_ ? node_->kind : Kind::Missing;
}

QByteArrayView JsonTree::Value::text() const
{
    return node_ ? tree_->slice(node_->textOffset, node_->textSize) : QByteArrayView();
}

JsonTree::Value JsonTree::Value::member(QByteArrayView name) const
{
    Value found {tree_, nullptr};
    if (kind() != Kind::Object)
        return found;
    for (Value child = first(); child.node_; child = child.next()) {
        if (tree_->slice(child.node_->keyOffset, child.node_->keySize) == name)
            found = child;
    }
    return found;
}

JsonTree::Value JsonTree::Value::first() const
{
    return {tree_, node_ && node_->first != none ? &tree_->nodes_[node_->first] : nullptr};
}

JsonTree::Value JsonTree::Value::next() const
{
    return {tree_, node_ && node_->next != none ? &tree_->nodes_[node_->next] : nullptr};
}

qsizetype JsonTree::Value::size() const
{
    return node_ ? node_->size : 0;
}
