// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/accessibility.h"

#include "widgets/platform/form.h"
#include "widgets/platform/link_label.h"
#include "widgets/platform/password_edit.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QListView>
#include <QVersionNumber>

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

// What the lines that describe `control` say (see AccessibleDescribingLine): its description,
// read when asked for; a change of it is told by AccessibleDescriptionChanged.
QString DescriptionOf(const QWidget *control)
{
    QStringList said;
    for (const QLabel *line : control->window()->findChildren<QLabel *>()) {
        if (line->property("describes").value<QWidget *>() == control) {
            const QString text = line->accessibleName().isEmpty() ? line->text() : line->accessibleName();
            if (!text.isEmpty())
                said << text;
        }
    }
    return said.join(u' ');
}

// What a screen reader is given of a secret: one bullet a character, as GTK gives its password
// fields, so that it can tell how many were typed.
QString masked(qsizetype length)
{
    return QString(length, QChar(0x2022));
}

// A field for a secret, as a screen reader meets it: a password field with its name, whose text
// is its mask. The text events Qt's line edit sends carry the typed characters even in password
// mode; they are masked on their way out (outgoing).
class AccessiblePasswordField : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessiblePasswordField(TPasswordEdit *field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface *>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.passwordEdit = true;
        return state;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return {};
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return DescriptionOf(widget());
        return QAccessibleWidget::text(t);
    }

    // The text: its mask.
    QString text(int startOffset, int endOffset) const override
    {
        return masked(characterCount()).mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(field()->text().size()); }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && field()->hasSelectedText()) {
            *startOffset = field()->selectionStart();
            *endOffset = field()->selectionEnd();
        }
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { field()->deselect(); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        field()->setSelection(startOffset, endOffset - startOffset);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}

private:
    TPasswordEdit *field() const { return static_cast<TPasswordEdit *>(widget()); }
};

// A link that assistive technology can press, opening its address as a click does. Its name
// is its accessible name, else its caption; its address (the tool tip) is not read out.
class AccessibleLink : public QAccessibleWidget
{
public:
    explicit AccessibleLink(TLinkLabel *link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return widget()->accessibleName().isEmpty() ? link()->Caption() : widget()->accessibleName();
        case QAccessible::Description:
            return widget()->accessibleDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            link()->Open();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    TLinkLabel *link() const { return static_cast<TLinkLabel *>(widget()); }
};

// A notification of the application: its parent is the application, not the window it is in,
// so that a screen reader (Orca) speaks it alone when it shows, without reading the window's
// name and texts first as the context of something that showed outside the focus.
class AccessibleNotification : public QAccessibleWidget
{
public:
    explicit AccessibleNotification(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Notification) {}

    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
};

// A line of text that another control controls (what is wrong with what was typed into it):
// related to that control, so that a screen reader does not read it among the window's loose
// texts; the control says it as its description (DescriptionOf; a password field does).
class AccessibleDescribingLine : public QAccessibleWidget
{
public:
    AccessibleDescribingLine(QLabel *line, QWidget *control)
        : QAccessibleWidget(line, QAccessible::StaticText), control_(control)
    {}

    QString text(QAccessible::Text t) const override
    {
        const QString name = widget()->accessibleName();
        return t == QAccessible::Name && name.isEmpty() ? static_cast<QLabel *>(widget())->text()
                                                        : QAccessibleWidget::text(t);
    }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> related = QAccessibleWidget::relations(match);
        if (control_ && (match & QAccessible::Controller))
            related.append({QAccessible::queryAccessibleInterface(control_), QAccessible::Controller});
        return related;
    }

private:
    QPointer<QWidget> control_;
};

// Qt describes a plain top-level widget as a "filler" and any widget it does not know as a
// client area; a screen reader should hear what the program's own controls are.
QAccessibleInterface *describe(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (auto *form = qobject_cast<TForm *>(widget); form && form->isWindow())
        return new AccessibleForm(form);
    if (className == QLatin1String("TImage"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (auto *link = qobject_cast<TLinkLabel *>(widget))
        return new AccessibleLink(link);
    if (auto *field = qobject_cast<TPasswordEdit *>(widget))
        return new AccessiblePasswordField(field);
    if (widget->property("accessibleNotification").toBool())
        return new AccessibleNotification(widget);
    auto *line = qobject_cast<QLabel *>(widget);
    if (auto *control = widget->property("describes").value<QWidget *>(); line && control)
        return new AccessibleDescribingLine(line, control);
    return nullptr;
}

// Qt's own way on to the accessibility bridge, or the handler installed before this one.
QAccessible::UpdateHandler passOn = nullptr;

void outgoing(QAccessibleEvent *event);

void forward(QAccessibleEvent *event)
{
    if (passOn) {
        passOn(event);
        return;
    }
    // Without a handler of its own QAccessible hands events to the bridge: let it, this once.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(outgoing);
}

bool isTextChange(QAccessible::Event type)
{
    return type == QAccessible::TextInserted || type == QAccessible::TextRemoved || type == QAccessible::TextUpdated;
}

// Every event on its way to assistive technology: a password field's text events with the
// characters they carry masked; a line told when its window is active, none of its text events
// before; a list that gets the focus followed by its current item, which has it within the list
// (Qt tells only of the list, and a screen reader then says the list without its item).
void outgoing(QAccessibleEvent *event)
{
    if (auto *widget = qobject_cast<QWidget *>(event->object()); widget && isTextChange(event->type())
        && widget->property("toldWhenActive").toBool() && !widget->isActiveWindow())
        return;
    if (auto *list = qobject_cast<QListView *>(event->object());
        list && event->type() == QAccessible::Focus && event->child() < 0 && list->currentIndex().isValid()) {
        forward(event);
        QAccessibleEvent item(list, QAccessible::Focus);
        item.setChild(list->currentIndex().row());
        forward(&item);
        return;
    }
    if (!qobject_cast<TPasswordEdit *>(event->object())) {
        forward(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        QAccessibleTextInsertEvent mask(event->object(), inserted->changePosition(),
                                        masked(inserted->textInserted().size()));
        forward(&mask);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent mask(event->object(), removed->changePosition(),
                                        masked(removed->textRemoved().size()));
        forward(&mask);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
        QAccessibleTextUpdateEvent mask(event->object(), updated->changePosition(),
                                        masked(updated->textRemoved().size()), masked(updated->textInserted().size()));
        forward(&mask);
        return;
    }
    default:
        forward(event);
    }
}
} // namespace

void InstallAccessibility()
{
    QAccessible::installFactory(describe);
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(outgoing);
    if (before != outgoing)
        passOn = before;
}

void AnnounceToScreenReader(QWidget *window, const QString &text)
{
    auto *announcement = window->findChild<QLabel *>(QStringLiteral("announcement"), Qt::FindDirectChildrenOnly);
    if (!announcement) {
        announcement = new QLabel(window);
        announcement->setObjectName(QStringLiteral("announcement"));
        announcement->setProperty("accessibleNotification", true);
        announcement->setFixedSize(0, 0);
    }
    announcement->setAccessibleName(text);
    // A notification is spoken when it shows: shown anew for each announcement.
    announcement->hide();
    announcement->show();
}

bool DescriptionChangesAreTold()
{
    // Until Qt 6.8 the AT-SPI bridge sends the object instead of its new description with the
    // event, which a screen reader cannot speak (Orca 43 fails on it) and does not need: it
    // keeps nothing of a description, and reads it anew when asked.
    return QLibraryInfo::version() >= QVersionNumber(6, 8);
}

bool AccessibleDescriptionChanged(QWidget *control)
{
    if (!DescriptionChangesAreTold())
        return false;
    QAccessibleEvent changed(control, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    return true;
}
