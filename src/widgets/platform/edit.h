// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QLineEdit>

/// A one-line text field without a length limit of its own. Entered by keyboard it selects
/// all its text, so that what is typed next replaces it; a mouse click selects nothing.
class TEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEdit(QWidget *parent = nullptr);

    QString Text() const { return text(); }
    /// The length of the text in characters (Unicode code points).
    int GetTextLen() const;
    void Clear() { clear(); }
};
