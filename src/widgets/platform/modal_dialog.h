// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <functional>

class QDialog;

/// Runs `dialog` modally and returns its result (QDialog::Accepted or QDialog::Rejected).
/// While a driver is installed the dialog is handed to it instead and nothing blocks.
int ExecModal(QDialog &dialog);

/// Runs `dialog` modally on the screen and returns its result. Opened right after another
/// window closed, it opens once the window that became active then has been so for a quarter of
/// a second (at most a second after it was asked for; input dropped meanwhile): a screen reader
/// told of a new window before it has taken in the one active before it may leave the new one
/// unsaid (Orca 43 does).
int ExecOnScreen(QDialog &dialog);

/// Installs, once, what tells ExecOnScreen when a window became active; the application does
/// at start (ExecOnScreen does where nothing has).
void WatchWindowActivation();

/// Works a dialog in place of a person's hand and returns its result; a test installs one.
using DialogDriver = std::function<int(QDialog &)>;

/// Installs `driver` (an empty one shows dialogs on screen again) and returns the previous one.
DialogDriver SetDialogDriver(DialogDriver driver);
