// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The XML layer against a reference model (see xml_model.h): 2,000 seeded random documents,
// twelve random steps each. A look-up remembered past a change, or a namespace taken from the
// wrong place, shows as a difference.

#include "core_test_support.h"
#include "xml_model.h"

#include <QRandomGenerator>

class XmlDifferentialTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layerAgreesWithTheModel();
};

void XmlDifferentialTest::layerAgreesWithTheModel()
{
    QRandomGenerator random(20270103);
    const xml_model::Choose choose = [&random](int count) { return int(random.bounded(count)); };
    constexpr int sequences = 2000;
    constexpr int steps = 12;
    int compared = 0;
    for (int sequence = 0; sequence < sequences; ++sequence) {
        const QByteArray start = xml_model::RandomDocument(choose);
        TXMLDocument document;
        loadText(document, start);
        for (int step = 0; step < steps; ++step, ++compared) {
            const QString differs = xml_model::Step(document, choose);
            QVERIFY2(differs.isEmpty(),
                     qPrintable(QStringLiteral("sequence %1, step %2, from %3: %4")
                                    .arg(sequence)
                                    .arg(step)
                                    .arg(QString::fromUtf8(start), differs)));
        }
    }
    QCOMPARE(compared, sequences * steps);
}

QTEST_GUILESS_MAIN(XmlDifferentialTest)
#include "tst_xml_differential.moc"
