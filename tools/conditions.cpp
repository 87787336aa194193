// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "conditions.h"

#include <QFile>

// Reads the tab-separated condition table from a built-in resource on the first call and returns
// that same list from then on, so pointers into it stay good while the program runs. C++ runs the
// initialiser once, even if several threads call together.
const QList<Condition> &Conditions()
{
    static const QList<Condition> table = [] {
        QList<Condition> conditions;
        QFile file(QStringLiteral(":/velmora2/conditions.tsv"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            qFatal("the built-in condition table is missing");
        while (!file.atEnd()) {
            const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
            bool isNumber = false;
            const int number = fields.value(0).toInt(&isNumber);
            // Lines that do not start with a number or do not have exactly five fields, such as a
            // heading, are passed over.
            if (isNumber && fields.size() == 5)
                conditions.append({number, fields[1], fields[2], fields[3], fields[4]});
        }
        return conditions;
    }();
    return table;
}
