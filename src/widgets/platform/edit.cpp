// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/edit.h"

#include <QAbstractItemView>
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
    if (!completer()) {
        auto *offered = new QCompleter(new QStringListModel(this), this);
        offered->setCaseSensitivity(Qt::CaseInsensitive);
        setCompleter(offered);
    }
    static_cast<QStringListModel *>(completer()->model())->setStringList(suggestions);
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
