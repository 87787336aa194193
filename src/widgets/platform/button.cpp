// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/button.h"

#include "widgets/platform/application.h"
#include "widgets/platform/busy.h"

#include <QKeyEvent>

#include <utility>

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    // A press through the accessibility interface holds the button down and clicks it a tenth
    // of a second later; a release comes before every click.
    connect(this, &QAbstractButton::released, this,
            [this] { dropNextClick_ = std::exchange(pressedWhileRunning_, false); });
    connect(this, &QAbstractButton::clicked, this, &TButton::Click);
}

void TButton::Click()
{
    // A click that reaches the button while the program waits (through the accessibility
    // interface), or while its handler runs, is dropped like the user's other input then.
    if (std::exchange(dropNextClick_, false) || running_ || Busy::Active() || !OnClick)
        return;
    running_ = true;
    try {
        OnClick(this);
    } catch (...) {
        Application->HandleException();
    }
    running_ = false;
    pressedWhileRunning_ = isDown();
}

namespace {
// Hands `event` to `handle`, Enter or Return without modifiers (the keypad's Enter included) as
// Space: Qt's own push button takes Enter only when it is a default button, which this one is
// not, and Space the way a focused button should take both: down when pressed, a click when
// let go.
void enterAsSpace(QKeyEvent *event, const std::function<void(QKeyEvent *)> &handle)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        handle(event);
        return;
    }
    QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), event->isAutoRepeat());
    handle(&space);
    event->setAccepted(space.isAccepted());
}
} // namespace

// The click comes when the key is let go: a dialog it opens then gets the keyboard after the
// key, and a screen reader (Orca 47) presents it instead of taking it for where the key went.
void TButton::keyPressEvent(QKeyEvent *event)
{
    enterAsSpace(event, [this](QKeyEvent *key) { QPushButton::keyPressEvent(key); });
}

void TButton::keyReleaseEvent(QKeyEvent *event)
{
    enterAsSpace(event, [this](QKeyEvent *key) { QPushButton::keyReleaseEvent(key); });
}
