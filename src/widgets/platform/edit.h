// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QLineEdit>

/// A one-line text field without a length limit of its own. Entered by keyboard it selects
/// all its text, so that what is typed next replaces it; a mouse click selects nothing. It may
/// offer texts to choose from (SetSuggestions).
class TEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEdit(QWidget *parent = nullptr);

    QString Text() const { return text(); }
    /// The length of the text in characters (Unicode code points).
    int GetTextLen() const;
    void Clear() { clear(); }

    /// Offers `suggestions`, in their order, in a list below the field (a QCompleter's popup,
    /// which a screen reader meets as a list): as the user types, those that begin with the
    /// text typed, case ignored, unless only the text typed itself is left; Down opens it with
    /// them all on an empty field; the arrows move in it, and Enter or a click takes one into
    /// the field. None offered, no list.
    void SetSuggestions(const QStringList &suggestions);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void KeepHighlightedRowsOut();
};
