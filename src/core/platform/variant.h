// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

#include <cstdint>
#include <variant>

/// A node value: null, text, or a 32-bit integer.
class Variant
{
public:
    Variant() = default;
    explicit Variant(const QString &text) : value_(text) {}
    explicit Variant(std::int32_t number) : value_(number) {}
    // No number but a 32-bit integer, and no truth value, becomes a node value by accident.
    Variant(double) = delete;
    Variant(bool) = delete;

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    /// "Null", "String" or "Integer".
    QString TypeName() const;

    /// The integer; text is read as a decimal integer. Null, and text that is no 32-bit
    /// integer, raise "Could not convert variant of type (…) into type (Integer)".
    std::int32_t ToInt() const;
    /// The text; an integer as its decimal text, null as empty text.
    QString ToText() const;

    friend bool operator==(const Variant &, const Variant &) = default;

private:
    std::variant<std::monostate, QString, std::int32_t> value_;
};
