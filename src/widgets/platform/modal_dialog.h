// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <functional>

class QDialog;

/// Runs `dialog` modally and returns its result (QDialog::Accepted or QDialog::Rejected).
/// While a driver is installed the dialog is handed to it instead and nothing blocks.
int ExecModal(QDialog &dialog);

/// Works a dialog in place of a person's hand and returns its result; a test installs one.
using DialogDriver = std::function<int(QDialog &)>;

/// Installs `driver` (an empty one shows dialogs on screen again) and returns the previous one.
DialogDriver SetDialogDriver(DialogDriver driver);
