#include "platform/form.h"

#include "platform/application.h"
#include "platform/label.h"

#include <QCloseEvent>

TForm::TForm(QWidget *parent) : QWidget(parent)
{
    // Every window of the program uses Tahoma with an em height of 11 pixels (8 points at
    // 96 pixels per inch); the designed pixel values of the windows are given for that font.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
}

void TForm::Show()
{
    show();
    raise();
    activateWindow();
}

void TForm::Loaded()
{
    for (TLabel *label : findChildren<TLabel *>())
        label->AdjustSize();
    const QVariant position = property("designedPosition");
    if (position.isValid())
        move(position.toPoint());
}

void TForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && Application && Application->MainForm() == this)
        Application->quit();
}
