// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "notify_window.h"

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *Owner) : TForm(Owner)
{
    setupUi(this);
    Loaded();
}
