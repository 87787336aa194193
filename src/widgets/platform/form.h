// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QPointer>

class QLineEdit;
#include <QWidget>

/// Where a window of `size` designed at `designed` opens on a screen's available `area`:
/// there, when at least half of it is then on the area; else moved the least distance that
/// puts it wholly on it, its top-left corner first when it does not fit.
QPoint PlaceOnScreen(QPoint designed, QSize size, const QRect &area);

/// A top-level window of the program, built from its window description: designed client
/// size, the program's font, no scroll bars, controls fixed at the top-left corner.
/// Closing the application's main window ends the event loop; any other window only hides,
/// also by Escape.
class TForm : public QWidget
{
    Q_OBJECT

public:
    explicit TForm(QWidget *parent = nullptr);

    /// The font of every window of the program: Tahoma with an em height of 11 pixels.
    static QFont DesignedFont();

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &caption) { setWindowTitle(caption); }

    /// Makes the window visible, not modally, and brings it in front; returns at once. The
    /// first time, a window with a designed position opens there when at least half of it is
    /// then on its screen's available area, and else moved the least distance that puts it
    /// wholly there (its top-left corner first when it does not fit); later it opens where
    /// it was left. On Wayland, where the compositor places windows, it places nothing;
    /// there a window other than the main window is made a transient of the main window
    /// instead, and asks to be activated (xdg-activation). A window with the dynamic property
    /// "takesFocusItself" takes the focus itself, as a screen reader needs to present a window
    /// that only shows: its spoken content, when it has one, else the window.
    void Show();

    /// What a screen reader reads as the window's content: a read-only line of text of no size
    /// (the window looks as designed), last in reading order, which a window that takes the
    /// focus itself gives the focus. A screen reader says it when the window opens and reads
    /// it by say all, also where it passes over a window's description (Orca 48, when the
    /// window itself holds the focus) or finds no text among labels.
    void SetSpokenContent(const QString &text);
    QString SpokenContent() const;

    /// The controls in the order a screen reader reads them: those the window description
    /// names in its "readingOrder" list, then the others in the order they were made; without
    /// those whose dynamic property "decorative" is true (a picture that another control's
    /// text says in words).
    QList<QWidget *> ReadingOrder() const;

protected:
    /// Finishes what the window description set up: labels take the size of their text, a
    /// window with the dynamic property "designedPosition" opens at that screen position (see
    /// Show; not on Wayland), and the dynamic property "readingOrder" names the controls in
    /// reading order.
    void Loaded();

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OpenAtDesignedPlace();
    void BelongToMainWindow();

    QList<QPointer<QWidget>> readingOrder_;
    bool shown_ = false;
    QLineEdit *spokenContent_ = nullptr;
};
