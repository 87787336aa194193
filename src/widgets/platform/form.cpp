#include "platform/form.h"

#include "platform/application.h"
#include "platform/image.h"
#include "platform/label.h"
#include "platform/link_label.h"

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

// A field for a secret, as a screen reader meets it: a password field with its name, without
// a text or value interface. Qt's own line edit sends every typed or removed character in its
// text events, also in password mode, and the accessibility bridge passes on text events only
// for an object with a text interface: so nothing of the secret leaves the program.
class AccessiblePasswordField : public QAccessibleWidget
{
public:
    explicit AccessiblePasswordField(QWidget *field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.passwordEdit = true;
        return state;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? QString() : QAccessibleWidget::text(t);
    }
};

// A link that assistive technology can press, opening its address as a click does.
class AccessibleLink : public QAccessibleWidget
{
public:
    explicit AccessibleLink(TLinkLabel *link) : QAccessibleWidget(link, QAccessible::Link) {}

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<TLinkLabel *>(widget())->Open();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Qt describes a plain top-level widget as a "filler" and any widget it does not know as a
// client area; a screen reader should hear a window, a picture, a link, a notification and a
// password field that keeps its secret.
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
        return new AccessibleLink(static_cast<TLinkLabel *>(widget));
    if (className == QLatin1String("TPasswordEdit"))
        return new AccessiblePasswordField(widget);
    // A line that tells what is wrong, named by its text: a notification, which screen readers
    // speak when it shows (Orca does not speak an alert that shows inside a dialog).
    if (widget->property("accessibleNotification").toBool())
        return new QAccessibleWidget(widget, QAccessible::Notification);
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
    // A window that shows rather than asks (dynamic property "takesFocusItself") takes the
    // focus itself: a screen reader then presents the window, its name and description, and
    // reviews it, instead of staying with the window before.
    if (property("takesFocusItself").toBool())
        setFocus(Qt::ActiveWindowFocusReason);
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
    controls.removeIf([](const QWidget *control) { return control->property("decorative").toBool(); });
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
