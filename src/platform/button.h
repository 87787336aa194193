#pragma once

#include <QPushButton>

/// A push button that is neither a default nor a cancel button: Enter and Escape elsewhere in
/// its window do not press it. Its click reaches the program as OnClick; an exception thrown
/// by the handler is shown by the application object and never enters Qt's event loop. While
/// the program is busy (see Busy), clicks are ignored.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

signals:
    /// The button was clicked; `Sender` is the button.
    void OnClick(QObject *Sender);
};
