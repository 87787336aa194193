#include "platform/button.h"

#include "platform/application.h"

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        try {
            emit OnClick(this);
        } catch (...) {
            Application->HandleException();
        }
    });
}
