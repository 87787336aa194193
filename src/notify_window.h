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

/// A temperature as a screen reader reads it out in Dutch: `number` with a decimal comma for its
/// point, digits as written, and "graad Celsius" for exactly 1 or -1, else "graden Celsius"
/// ("12,43 graden Celsius", "1 graad Celsius"); a speech synthesizer reads a point as "punt".
QString SpokenTemperature(const QString &number);

/// A wind speed in metres per second as a screen reader reads it out: "9,50 meter per seconde".
QString SpokenWind(const QString &number);

/// The one forecast window, created at start-up.
extern TForm2 *Form2;
