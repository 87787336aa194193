#pragma once

#include <QWidget>

/// A top-level window of the program, built from its window description: designed client
/// size, the program's font, no scroll bars, controls fixed at the top-left corner.
/// Closing the application's main window ends the event loop; any other window only hides.
class TForm : public QWidget
{
    Q_OBJECT

public:
    explicit TForm(QWidget *parent = nullptr);

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &caption) { setWindowTitle(caption); }

    /// Makes the window visible, not modally, and brings it in front; returns at once.
    void Show();

    /// Installs the accessibility descriptions of the program's windows and pictures, so that
    /// a screen reader meets a window as a window ("frame") and a picture as a picture.
    static void InstallAccessibility();

protected:
    /// Finishes what the window description set up: labels take the size of their text, and
    /// a window with the dynamic property "designedPosition" opens at that screen position.
    void Loaded();

    void closeEvent(QCloseEvent *event) override;
};
