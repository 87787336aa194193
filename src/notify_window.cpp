// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "notify_window.h"

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *Owner) : TForm(Owner)
{
    setupUi(this);
    Loaded();
}

namespace {
QString withDecimalComma(const QString &number)
{
    QString spoken = number;
    return spoken.replace(u'.', u',');
}
} // namespace

QString SpokenTemperature(const QString &number)
{
    const double value = number.toDouble();
    return withDecimalComma(number)
        + (value == 1 || value == -1 ? QStringLiteral(" graad Celsius") : QStringLiteral(" graden Celsius"));
}

QString SpokenWind(const QString &number)
{
    return withDecimalComma(number) + QStringLiteral(" meter per seconde");
}
