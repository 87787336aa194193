// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// A name server that never answers: the click still ends within TimeoutSeconds, and closing
// the main window during the look-up ends the program within a second. Runs in a namespace
// whose resolv.conf names the silent server that this test starts (silent_name_server.sh).

#include "forecast_fixture.h"
#include "widgets/platform/busy.h"

#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class SilentNameServerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void timeoutBoundsTheLookUp();
    void closingEndsTheLookUp();

    void cleanupTestCase();

private:
    int silent_ = -1; ///< a UDP socket that takes the questions and answers none
};

void SilentNameServerTest::initTestCase()
{
    silent_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(0x7F000002); // 127.0.0.2
    QVERIFY2(::bind(silent_, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0, strerror(errno));
}

void SilentNameServerTest::cleanupTestCase()
{
    ::close(silent_);
}

void SilentNameServerTest::timeoutBoundsTheLookUp()
{
    ForecastFixture fixture;
    fixture.WriteSettings(QStringLiteral("forecast.velmora.test"), ForecastFixture::apiKey, 2);
    QElapsedTimer click;
    click.start();
    fixture.Ask(QStringLiteral("Utrecht"));
    // The system's resolver alone would wait 5 seconds a question, three times, per address family;
    // the 2 s time-out ends it, with room for a loaded machine.
    QVERIFY2(click.elapsed() < 10000, qPrintable(QString::number(click.elapsed())));
    const QStringList warnings = fixture.Boxes(QMessageBox::Warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.front().contains(QLatin1String("Resolving timed out")), qPrintable(warnings.front()));
}

void SilentNameServerTest::closingEndsTheLookUp()
{
    // The windows as the program makes them, so that closing the main one ends the event loop.
    ForecastFixture fixture;
    fixture.WriteSettings(QStringLiteral("forecast.velmora.test"), ForecastFixture::apiKey, 60);
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    QTimer::singleShot(0, [] {
        Form1->edtwCity->setText(QStringLiteral("Utrecht"));
        QTest::mouseClick(Form1->btnGetWeatherData, Qt::LeftButton);
    });
    QElapsedTimer sinceClose;
    QTimer::singleShot(500, [&] {
        QVERIFY(Busy::Active());
        sinceClose.start();
        Form1->close();
    });
    Application->Run(); // returns when the loop has ended and the click with it
    // At once, with room for a loaded machine: far below the minute of the time-out.
    QVERIFY2(sinceClose.isValid() && sinceClose.elapsed() < 10000, qPrintable(QString::number(sinceClose.elapsed())));
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
}

VELMORA2_TEST_MAIN(SilentNameServerTest)
#include "tst_silent_name_server.moc"
