// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/edit.h"

#include <algorithm>
#include <limits>

TEdit::TEdit(QWidget *parent) : QLineEdit(parent)
{
    // QLineEdit's own limit is 32767 characters; this field has none.
    setMaxLength(std::numeric_limits<int>::max());
}

int TEdit::GetTextLen() const
{
    const QString value = text();
    return int(value.size())
        - int(std::count_if(value.cbegin(), value.cend(), [](QChar c) { return c.isLowSurrogate(); }));
}
