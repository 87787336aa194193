#include "platform/button.h"

#include "platform/application.h"
#include "platform/busy.h"

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        // A click that reaches the button while the program waits, through the accessibility
        // interface, is dropped like the user's other input then.
        if (Busy::Active())
            return;
        try {
            emit OnClick(this);
        } catch (...) {
            Application->HandleException();
        }
    });
}
