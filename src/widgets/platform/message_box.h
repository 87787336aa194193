// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

/// What one modal message box shows. It always has a single OK button.
struct MessageBoxContent
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
    QWidget *owner = nullptr; ///< the window the box belongs to; none: centred on the screen
};

/// Shows `content` in a modal box and returns when the user has closed it. The text is shown
/// as plain text, whatever it looks like.
/// While a recorder is installed the box is handed to it instead and nothing blocks.
void ShowMessageBox(const MessageBoxContent &content);

/// The class library's plain message box: no icon, the application title as caption, centred.
void ShowMessage(const QString &text);

/// Receives the boxes that would be shown; a test installs one instead of a person's hand.
using MessageBoxRecorder = std::function<void(const MessageBoxContent &)>;

/// Installs `recorder` (an empty one shows boxes on screen again) and returns the previous one.
MessageBoxRecorder SetMessageBoxRecorder(MessageBoxRecorder recorder);
