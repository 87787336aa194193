// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include "forms/ui_TForm2.h"
#include "widgets/platform/form.h"

/// The forecast window: three day rows of a picture and five texts, which the forecast
/// controller of the main window fills. Created hidden; closing it only hides it.
class TForm2 : public TForm, public Ui::TForm2
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *Owner = nullptr);
};

/// The one forecast window, created at start-up.
extern TForm2 *Form2;
