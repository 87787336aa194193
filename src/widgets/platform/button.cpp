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
// Enter or Return without modifiers (the keypad's Enter included), which press a focused button.
bool isEnter(const QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    return enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The same key event as Space, which Qt's buttons take: down when pressed, a click when let go.
QKeyEvent asSpace(const QKeyEvent *event)
{
    return QKeyEvent(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), event->isAutoRepeat());
}
} // namespace

void TButton::keyPressEvent(QKeyEvent *event)
{
    // A focused button takes Enter as it takes Space, as buttons do on the desktop; Qt's own
    // push button does so only when it is a default button, which this one is not. The click
    // comes when the key is let go: a dialog it opens then gets the keyboard after the key, and
    // a screen reader (Orca 47) presents it instead of taking it for where the key went.
    if (isEnter(event)) {
        QKeyEvent space = asSpace(event);
        QPushButton::keyPressEvent(&space);
        event->setAccepted(space.isAccepted());
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TButton::keyReleaseEvent(QKeyEvent *event)
{
    if (isEnter(event)) {
        QKeyEvent space = asSpace(event);
        QPushButton::keyReleaseEvent(&space);
        event->setAccepted(space.isAccepted());
        return;
    }
    QPushButton::keyReleaseEvent(event);
}
