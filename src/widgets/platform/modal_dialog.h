// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <functional>

class QDialog;

/// Runs `dialog` modally and returns its result (QDialog::Accepted or QDialog::Rejected).
/// While a driver is installed the dialog is handed to it instead and nothing blocks.
int ExecModal(QDialog &dialog);

/// Runs `dialog` modally on the screen and returns its result. Asked for within a quarter of a
/// second of one of the program's windows becoming active (as the one a closed window leaves
/// active does), it opens once that quarter has passed, input dropped meanwhile: a screen
/// reader told of a new window before it has taken in the one active before it may leave the
/// new one unsaid (Orca 43 does).
int ExecOnScreen(QDialog &dialog);

/// Installs, once, what tells ExecOnScreen when a window became active; the application does
/// at start (ExecOnScreen does where nothing has).
void WatchWindowActivation();

/// Works a dialog in place of a person's hand and returns its result; a test installs one.
using DialogDriver = std::function<int(QDialog &)>;

/// Installs `driver` (an empty one shows dialogs on screen again) and returns the previous one.
DialogDriver SetDialogDriver(DialogDriver driver);
