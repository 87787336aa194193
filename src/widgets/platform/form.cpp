// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/form.h"

#include "widgets/platform/application.h"
#include "widgets/platform/label.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <limits>

TForm::TForm(QWidget *parent) : QWidget(parent)
{
    setFont(DesignedFont());
}

QFont TForm::DesignedFont()
{
    // 8 points at 96 pixels per inch: the designed pixel values of the windows are given for
    // that font.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

namespace {
// On Wayland the compositor places every top-level window; a position a client asks for is
// ignored, so the program does not compute one there.
bool PlacesItsWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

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
    if (!shown_) {
        if (PlacesItsWindows())
            OpenAtDesignedPlace();
        else
            BelongToMainWindow();
    }
    shown_ = true;
    show();
    raise();
    // On Wayland this asks the compositor to activate the window with a token for the last
    // input the program received (xdg-activation), where the compositor offers that.
    activateWindow();
    // A window that shows rather than asks (dynamic property "takesFocusItself") takes the
    // focus itself: a screen reader then presents the window, its name and description, and
    // reviews it, instead of staying with the window before.
    if (property("takesFocusItself").toBool()) {
        QWidget *focus = spokenContent_ ? static_cast<QWidget *>(spokenContent_) : this;
        focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void TForm::SetSpokenContent(const QString &text)
{
    if (!spokenContent_) {
        spokenContent_ = new QLineEdit(this);
        spokenContent_->setObjectName(QStringLiteral("spokenContent"));
        spokenContent_->setReadOnly(true);
        spokenContent_->setFrame(false);
        spokenContent_->setMaxLength(std::numeric_limits<int>::max());
        spokenContent_->setGeometry(0, 0, 0, 0);
        // Filled after the window shows: said by the window's activation, not once before it.
        spokenContent_->setProperty("toldWhenActive", true);
        spokenContent_->show();
    }
    spokenContent_->setText(text);
    spokenContent_->setCursorPosition(0);
}

QString TForm::SpokenContent() const
{
    return spokenContent_ ? spokenContent_->text() : QString();
}

void TForm::OpenAtDesignedPlace()
{
    const QVariant designed = property("designedPosition");
    if (!designed.isValid())
        return;
    const QScreen *screen = QGuiApplication::screenAt(designed.toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        move(PlaceOnScreen(designed.toPoint(), frameGeometry().size(), screen->availableGeometry()));
}

void TForm::BelongToMainWindow()
{
    const TForm *main = Application ? Application->MainForm() : nullptr;
    if (!main || main == this || !main->windowHandle())
        return;
    create();
    windowHandle()->setTransientParent(main->windowHandle());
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
    if (position.isValid() && PlacesItsWindows())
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
