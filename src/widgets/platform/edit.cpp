// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/edit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCompleter>
#include <QKeyEvent>
#include <QStringListModel>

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

void TEdit::SetSuggestions(const QStringList &suggestions)
{
    // (Made when first needed: a first start has nothing to offer.)
    if (!completer() && suggestions.isEmpty())
        return;
    if (!completer()) {
        auto *offered = new QCompleter(new QStringListModel(this), this);
        offered->setCaseSensitivity(Qt::CaseInsensitive);
        setCompleter(offered);
        KeepHighlightedRowsOut();
        // The list is a popup, which the application's accessible tree does not list, and the
        // field keeps the focus: a screen reader is told of the row highlighted as the focus
        // within the list, as it is told of a menu's items.
        connect(offered, qOverload<const QModelIndex &>(&QCompleter::highlighted), this, [offered] {
            QAccessibleEvent focus(offered->popup(), QAccessible::Focus);
            focus.setChild(offered->popup()->currentIndex().row());
            QAccessible::updateAccessibility(&focus);
        });
    }
    static_cast<QStringListModel *>(completer()->model())->setStringList(suggestions);
}

void TEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (completer())
        KeepHighlightedRowsOut();
}

void TEdit::KeepHighlightedRowsOut()
{
    // Qt's field takes each row highlighted as its text (connected whenever the field gets the
    // focus), which a screen reader would say as well as the row: the field takes a row only
    // when Enter or a click chooses it.
    disconnect(completer(), qOverload<const QString &>(&QCompleter::highlighted), this, nullptr);
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    // Qt's field opens its list only as the user types; Down opens it too, as in a combo box.
    QCompleter *offered = completer();
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && offered
        && !offered->popup()->isVisible() && offered->model()->rowCount() > 0) {
        offered->setCompletionPrefix(text());
        offered->complete();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // A list of nothing but the text typed offers nothing, and would take the Enter meant for
    // the window's button.
    if (offered && offered->popup()->isVisible() && offered->completionCount() == 1
        && offered->currentCompletion().compare(text(), Qt::CaseInsensitive) == 0)
        offered->popup()->hide();
}
