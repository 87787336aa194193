#include "platform/form.h"

#include "platform/application.h"
#include "platform/image.h"
#include "platform/label.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

namespace {
// A window as a screen reader meets it: its controls in reading order.
class AccessibleForm : public QAccessibleWidget
{
public:
    explicit AccessibleForm(TForm *form) : QAccessibleWidget(form, QAccessible::Window) {}

    int childCount() const override { return int(form()->ReadingOrder().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> controls = form()->ReadingOrder();
        return index >= 0 && index < controls.size() ? QAccessible::queryAccessibleInterface(controls[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(form()->ReadingOrder().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    const TForm *form() const { return static_cast<const TForm *>(widget()); }
};

// Qt describes a plain top-level widget as a "filler" and any widget it does not know as a
// client area; a screen reader should hear a window, a picture, a link and an alert.
QAccessibleInterface *describe(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (auto *form = qobject_cast<TForm *>(widget); form && form->isWindow())
        return new AccessibleForm(form);
    if (className == QLatin1String("TImage"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("TLinkLabel"))
        return new QAccessibleWidget(widget, QAccessible::Link);
    // A line that tells what is wrong, announced when it appears; named by its text.
    if (widget->property("accessibleAlert").toBool())
        return new QAccessibleWidget(widget, QAccessible::AlertMessage);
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

QPoint PlaceOnScreen(QPoint designed, QSize size, const QRect &area)
{
    const QRect wanted(designed, size);
    const QRect visible = wanted.intersected(area);
    if (2 * qint64(visible.width()) * visible.height() >= qint64(size.width()) * size.height())
        return designed;
    const auto clamp = [](int position, int length, int from, int room) {
        return std::max(from, std::min(position, from + room - length));
    };
    return {clamp(designed.x(), size.width(), area.left(), area.width()),
            clamp(designed.y(), size.height(), area.top(), area.height())};
}

void TForm::Show()
{
    const QVariant designed = property("designedPosition");
    if (!shown_ && designed.isValid()) {
        const QScreen *screen = QGuiApplication::screenAt(designed.toPoint());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            move(PlaceOnScreen(designed.toPoint(), frameGeometry().size(), screen->availableGeometry()));
    }
    shown_ = true;
    show();
    raise();
    activateWindow();
}

QList<QWidget *> TForm::ReadingOrder() const
{
    QList<QWidget *> controls;
    for (const QPointer<QWidget> &control : readingOrder_) {
        if (control)
            controls.append(control);
    }
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && !controls.contains(child))
            controls.append(child);
    }
    return controls;
}

void TForm::Loaded()
{
    for (TLabel *label : findChildren<TLabel *>())
        label->AdjustSize();
    const QVariant position = property("designedPosition");
    if (position.isValid())
        move(position.toPoint());
    for (const QString &name : property("readingOrder").toStringList())
        readingOrder_.append(findChild<QWidget *>(name, Qt::FindDirectChildrenOnly));
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && Application
        && Application->MainForm() != this) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && Application && Application->MainForm() == this)
        Application->quit();
}
