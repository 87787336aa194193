// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QPushButton>

#include <functional>

/// A push button that is neither a default nor a cancel button: Enter and Escape elsewhere in
/// its window do not press it; Enter, Return and Space press it when it has the focus, and click it when they are let
/// go (so that a window the click opens gets the keyboard after the key, as a screen reader expects). A click runs
/// OnClick, inside the button's own try: an exception it throws is shown by the application object (see
/// TApplication::HandleException) and never reaches Qt. A click is ignored while the program is busy (see Busy), while
/// the button's own OnClick runs (during its wait or a box it shows), and when it comes from a press made then, however
/// late it lands: OnClick never runs twice at once.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

    /// What a click does; `Sender` is the button. Nothing when empty.
    std::function<void(QObject *Sender)> OnClick;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void Click();

    bool running_ = false;
    bool pressedWhileRunning_ = false; ///< the button was down when OnClick ended
    bool dropNextClick_ = false; ///< the click now being released comes from such a press
};
