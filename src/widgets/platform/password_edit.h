// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QLineEdit>

/// A one-line field for a secret: it shows a mask for each character, and nothing of what is
/// typed reaches assistive technology: a screen reader meets a password field by its name,
/// whose text and text events carry a bullet for each character (see InstallAccessibility).
class TPasswordEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TPasswordEdit(QWidget *parent = nullptr);
};
