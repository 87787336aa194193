// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// A thousand clicks in a row through the real click handler against the demo service in a
// process of its own, good answers mixed with every failure it can produce: no crash, no hang,
// no growth of memory or open files, one temporary file for each click that reached the download.

#include "core/forecast_store.h"
#include "forecast_fixture.h"

#include <QProcess>

#include <cstdio>

namespace {
// Resident memory of this process in KiB, from /proc.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int openFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}
} // namespace

class SoakTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thousandClicks();
};

void SoakTest::thousandClicks()
{
    // One round: mostly good answers, and every way an answer can go wrong.
    const struct
    {
        const char *behaviour;
        const char *place;
    } round[] = {{"normal", "Utrecht"},    {"normal", "Kraków"},        {"normal", "1234"},     {"normal", ""},
                 {"normal", "Breda"},      {"server-error", "Utrecht"}, {"reset", "Utrecht"},   {"normal", "Zwolle"},
                 {"oversized", "Utrecht"}, {"truncated", "Utrecht"},    {"not-xml", "Utrecht"}, {"empty", "Utrecht"},
                 {"normal", "Den Haag"},   {"normal", "Groningen"}};
    const int clicks = 1000;
    const int warmUp = 100;

    QProcess service;
    service.start(QStringLiteral(VELMORA2_DEMO_SERVICE),
                  {QStringLiteral("--key"), ForecastFixture::apiKey, QStringLiteral("--now"),
                   ForecastFixture::servedAt.toString(Qt::ISODate)});
    QVERIFY(service.waitForReadyRead());
    const QString host = QString::fromLatin1(service.readLine()).trimmed();
    const auto behave = [&service](const char *behaviour) {
        service.write(QByteArray(behaviour) + '\n');
        return service.waitForReadyRead() && service.readLine().trimmed() == "ok";
    };

    ForecastFixture fixture;
    fixture.WriteSettings(host, ForecastFixture::apiKey, 1);
    long memoryAfterWarmUp = 0;
    int filesAfterWarmUp = 0;
    for (int click = 0; click < clicks; ++click) {
        const auto &step = round[click % std::size(round)];
        // Now and then an answer that never comes, which the timeout ends.
        QVERIFY(behave(click % 250 == 125 ? "slow" : step.behaviour));
        fixture.Ask(QString::fromUtf8(step.place));
        fixture.boxes.boxes.clear();
        if (click + 1 == warmUp) {
            ForecastStore::Places(); // (counted with the store's own thread done, as at the end)
            memoryAfterWarmUp = residentKiB();
            filesAfterWarmUp = openFiles();
        }
    }
    ForecastStore::Places();
    const long memoryGrowth = residentKiB() - memoryAfterWarmUp;
    const int fileGrowth = openFiles() - filesAfterWarmUp;
    std::printf("soak: %d clicks, resident memory after warm-up %ld KiB, growth over %d clicks %ld KiB, "
                "open files growth %d\n",
                clicks, memoryAfterWarmUp, clicks - warmUp, memoryGrowth, fileGrowth);
    QCOMPARE(fixture.TempFiles().size(), clicks);
    QCOMPARE(fileGrowth, 0);
#ifndef __SANITIZE_ADDRESS__
    // Flat: 2 KiB a click would show a leak of a document or a node tree. (AddressSanitizer
    // holds freed memory back on purpose; there LeakSanitizer watches for leaks instead.)
    QVERIFY2(memoryGrowth < 2 * (clicks - warmUp), qPrintable(QString::number(memoryGrowth)));
#endif
}

VELMORA2_TEST_MAIN(SoakTest)
#include "tst_soak.moc"
