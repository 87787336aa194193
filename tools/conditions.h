// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QList>
#include <QString>

/// One weather condition as the forecast service numbers it.
struct Condition
{
    int number = 0;
    QString group; ///< "Rain", "Clouds", …
    QString english; ///< the service's English text
    QString dutch; ///< the service's Dutch text
    QString icon; ///< the icon code, to which 'd' or 'n' is appended
};

/// The service's conditions, from the table built into the tools.
const QList<Condition> &Conditions();
