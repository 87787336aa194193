// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/variant.h"

#include "core/platform/exception.h"

// Gives a node value as a type name, an integer or text, according to the alternative held. The
// names must stay in the order of value_'s alternatives, since index() picks among them; ToInt
// puts the name in its error.
QString Variant::TypeName() const
{
    static const QString names[] = {QStringLiteral("Null"), QStringLiteral("String"), QStringLiteral("Integer")};
    return names[value_.index()];
}

std::int32_t Variant::ToInt() const
{
    if (const auto *number = std::get_if<std::int32_t>(&value_))
        return *number;
    if (const auto *text = std::get_if<QString>(&value_)) {
        bool ok = false;
        // The base is fixed at 10: "010" gives 10, and "0x10" is refused.
        const int number = text->toInt(&ok, 10);
        if (ok)
            return number;
    }
    throw Exception(QStringLiteral("Could not convert variant of type (%1) into type (Integer)").arg(TypeName()));
}

QString Variant::ToText() const
{
    if (const auto *number = std::get_if<std::int32_t>(&value_))
        return QString::number(*number);
    if (const auto *text = std::get_if<QString>(&value_))
        return *text;
    return {};
}
