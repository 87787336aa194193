#include "platform/form.h"

#include "platform/application.h"
#include "platform/image.h"
#include "platform/label.h"

#include <QAccessibleWidget>
#include <QCloseEvent>

namespace {
// Qt describes a plain top-level widget as a "filler" and any widget it does not know as a
// client area; a screen reader should hear a window, a picture and a link.
QAccessibleInterface *describe(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (widget->isWindow() && qobject_cast<TForm *>(widget))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("TImage"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("TLinkLabel"))
        return new QAccessibleWidget(widget, QAccessible::Link);
    return nullptr;
}
} // namespace

TForm::TForm(QWidget *parent) : QWidget(parent)
{
    // Every window of the program uses Tahoma with an em height of 11 pixels (8 points at
    // 96 pixels per inch); the designed pixel values of the windows are given for that font.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
}

void TForm::InstallAccessibility()
{
    QAccessible::installFactory(describe);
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
