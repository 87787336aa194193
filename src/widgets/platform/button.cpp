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

void TButton::keyPressEvent(QKeyEvent *event)
{
    // A focused button takes Enter as it takes Space, as buttons do on the desktop; Qt's own
    // push button does so only when it is a default button, which this one is not.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
