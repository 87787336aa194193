// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// While a forecast is on its way: the windows paint and timers run, but nothing the user does
// reaches the program, and closing the main window ends it without a word.

#include "core/platform/settings_file.h"
#include "forecast_fixture.h"
#include "widgets/platform/busy.h"
#include "widgets/platform/modal_dialog.h"

#include <QAccessible>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <stdexcept>
#include <thread>

namespace {
// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};
} // namespace

class WaitingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowsLiveButIgnoreTheUser();
    void busyCursorEndsAfterFailure();
    void closingMainWindowEndsTheWait();
    void escapeCancelsTheWait();
    void inputWhileStoppingIsDropped();
    void boxOpenedDuringWaitTakesInput();
    void composedTextIsDropped();
    void jobExceptionReachesTheCaller();
    void pressWhileClickRunsNeverClicks_data();
    void pressWhileClickRunsNeverClicks();
    void taskThatCannotStartIsSaid();
    void laterFiltersSeeKeysDuringWait();
    void dialogWaitsForTheWindowBeforeIt();
};

namespace {
// Asks for the forecast of Utrecht, whose answer would take a minute; 300 ms into the wait types
// `typed` and then Escape, as the user does.
void askAndGiveUp(ForecastFixture &fixture, const QString &typed = {})
{
    fixture.service.SetBehaviour(ForecastStandIn::Behaviour::Slow);
    fixture.main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.main));
    QTimer::singleShot(300, [&fixture, typed] {
        QVERIFY(Busy::Active());
        QTest::keyClicks(fixture.main.edtwCity, typed);
        QTest::keyClick(fixture.main.edtwCity, Qt::Key_Escape);
    });
    fixture.Ask(QStringLiteral("Utrecht"));
}

// An application event filter installed after the program's, as the accessibility bridge
// installs its own when a screen reader asks for keys: it counts the key presses it sees.
class KeyWatcher : public QObject
{
public:
    int presses = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        presses += event->type() == QEvent::KeyPress;
        return false;
    }
};
} // namespace

void WaitingTest::windowsLiveButIgnoreTheUser()
{
    ForecastFixture fixture;
    fixture.service.SetBehaviour(ForecastStandIn::Behaviour::Delayed);
    fixture.main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.main));
    PaintCounter counter;
    fixture.main.installEventFilter(&counter);

    int ticks = 0;
    int paintsDuringWait = 0;
    bool busyCursor = false;
    QTimer timer;
    timer.setInterval(200);
    connect(&timer, &QTimer::timeout, [&] {
        if (!Busy::Active())
            return;
        ++ticks;
        busyCursor = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        // The user clicks again, presses the button through the accessibility interface, and
        // types into the field.
        QTest::mouseClick(fixture.main.btnGetWeatherData, Qt::LeftButton);
        fixture.main.btnGetWeatherData->click();
        QTest::keyClicks(fixture.main.edtwCity, QStringLiteral("Breda"));
        const int before = counter.paints;
        fixture.main.repaint();
        paintsDuringWait += counter.paints - before;
    });
    timer.start();
    fixture.Ask(QStringLiteral("Utrecht"));
    timer.stop();

    QVERIFY(ticks >= 2);
    QVERIFY(paintsDuringWait >= 2);
    QVERIFY(busyCursor);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(fixture.main.edtwCity->Text(), QStringLiteral("Utrecht"));
    QCOMPARE(Form2->Caption(), QStringLiteral("Het Weer in Utrecht (demo)"));
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    // Nothing the user did during the wait is delivered after it.
    QTest::qWait(300);
    QCOMPARE(fixture.service.Requests().size(), 1);
}

void WaitingTest::busyCursorEndsAfterFailure()
{
    ForecastFixture fixture;
    fixture.WriteSettings(QStringLiteral("127.0.0.1:1"), ForecastFixture::apiKey);
    fixture.Ask(QStringLiteral("Utrecht"));
    QCOMPARE(fixture.Boxes(QMessageBox::Warning).size(), 1);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!Busy::Active());
}

void WaitingTest::closingMainWindowEndsTheWait()
{
    // The windows as the program makes them, so that closing the main one ends the event loop.
    ForecastStandIn service(ForecastFixture::apiKey);
    service.Start();
    service.SetBehaviour(ForecastStandIn::Behaviour::Slow);
    const QTemporaryDir config;
    UseSettingsFolder(config.path());
    ForecastSettings::StoreApiKey(ForecastFixture::apiKey);
    QVERIFY(SettingsFile::Store(ForecastSettings::FileName(), QStringLiteral("ForecastHost"), service.Host()).stored);
    const QTemporaryDir temp;
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    RecordedMessageBoxes boxes;

    QTimer::singleShot(0, [] {
        Form1->edtwCity->setText(QStringLiteral("Utrecht"));
        QTest::mouseClick(Form1->btnGetWeatherData, Qt::LeftButton);
    });
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (!service.Requests().isEmpty())
            Form1->close();
    });
    QElapsedTimer sinceClose;
    connect(&closer, &QTimer::timeout, [&] {
        if (!sinceClose.isValid() && !Form1->isVisible())
            sinceClose.start();
    });
    closer.start(50);
    Application->Run(); // returns only when the loop ends and the transfer has stopped
    closer.stop();
    // The close is noticed by a 50 ms timer and the transfer's wait is woken at once; the bound
    // leaves room for a loaded machine, far below the minute the answer would take.
    QVERIFY2(sinceClose.elapsed() < 10000, qPrintable(QString::number(sinceClose.elapsed())));

    QCOMPARE(service.Requests().size(), 1);
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(u'|')));
    QVERIFY(!Form1->isVisible());
    QVERIFY(!Form2->isVisible());
    QVERIFY(!Busy::Active());
}

void WaitingTest::escapeCancelsTheWait()
{
    ForecastFixture fixture;
    QElapsedTimer click;
    click.start();
    askAndGiveUp(fixture);
    // The slow answer would take a minute; Escape ends the click at once, without a word (the
    // bound leaves room for a loaded machine).
    QVERIFY2(click.elapsed() < 10000, qPrintable(QString::number(click.elapsed())));
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    QVERIFY(Form2->isHidden());
    QVERIFY(!Busy::Active());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // A screen reader, whose user does not see the pointer change, is told: a notification of
    // the application.
    const auto *announcement = fixture.main.findChild<QLabel *>(QStringLiteral("announcement"));
    QVERIFY(announcement);
    QAccessibleInterface *said = QAccessible::queryAccessibleInterface(const_cast<QLabel *>(announcement));
    QCOMPARE(said->role(), QAccessible::Notification);
    QCOMPARE(said->text(QAccessible::Name), QStringLiteral("Weerbericht opvragen afgebroken"));
    // The windows take input again, and the program asks again when told.
    QTest::keyClicks(fixture.main.edtwCity, QStringLiteral(" Centrum"));
    QCOMPARE(fixture.main.edtwCity->Text(), QStringLiteral("Utrecht Centrum"));
    fixture.service.SetBehaviour(ForecastStandIn::Behaviour::Normal);
    fixture.Ask(QStringLiteral("Utrecht"));
    QCOMPARE(fixture.service.Requests().size(), 2);
    QVERIFY(Form2->isVisible());
}

void WaitingTest::inputWhileStoppingIsDropped()
{
    // Keys the user types while the program stops the job (after Escape) are dropped, not
    // delivered once the wait is over.
    QLineEdit field;
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QTimer::singleShot(100, [&field] { QTest::keyClick(&field, Qt::Key_Escape); });
    const bool completed = RunWhileBusy([&field](std::stop_token stop) {
        while (!stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QCoreApplication::postEvent(&field,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
    });
    QVERIFY(!completed);
    QCoreApplication::processEvents();
    QCOMPARE(field.text(), QString());
    QTest::keyClick(&field, Qt::Key_Y);
    QCOMPARE(field.text(), QStringLiteral("y"));
}

void WaitingTest::boxOpenedDuringWaitTakesInput()
{
    QWidget window;
    window.show();
    bool closedByKey = false;
    bool closedByClick = false;
    RunWhileBusy([&](std::stop_token) {
        // Two boxes, opened on the main thread while this job waits; each closed by the user.
        const auto open = [&](bool &closed, const std::function<void(QMessageBox &)> &close) {
            QMetaObject::invokeMethod(
                &window,
                [&window, &closed, close] {
                    QMessageBox box(QMessageBox::Warning, QStringLiteral("System Error"), QStringLiteral("text"),
                                    QMessageBox::Ok, &window);
                    QTimer::singleShot(50, &box, [&box, close] { close(box); });
                    closed = box.exec() == QMessageBox::Ok;
                },
                Qt::BlockingQueuedConnection);
        };
        open(closedByKey, [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); });
        open(closedByClick, [](QMessageBox &box) { QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton); });
    });
    QVERIFY(closedByKey);
    QVERIFY(closedByClick);
}

void WaitingTest::composedTextIsDropped()
{
    QLineEdit field;
    field.show();
    RunWhileBusy([&](std::stop_token) {
        QMetaObject::invokeMethod(
            &field,
            [&field] {
                QInputMethodEvent composed;
                composed.setCommitString(QStringLiteral("日本"));
                QCoreApplication::sendEvent(&field, &composed);
            },
            Qt::BlockingQueuedConnection);
    });
    QCOMPARE(field.text(), QString());
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("日本"));
    QCoreApplication::sendEvent(&field, &composed);
    QCOMPARE(field.text(), QStringLiteral("日本"));
}

void WaitingTest::jobExceptionReachesTheCaller()
{
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             RunWhileBusy([](std::stop_token) { throw std::runtime_error("out of memory"); }));
    QVERIFY(!Busy::Active());
}

void WaitingTest::pressWhileClickRunsNeverClicks_data()
{
    QTest::addColumn<bool>("animated");
    // An accessibility press holds the button down and clicks it a tenth of a second later,
    // after the click that was running has ended.
    QTest::newRow("accessibility press in the last moment") << true;
    QTest::newRow("click while a box of the click is open") << false;
}

void WaitingTest::pressWhileClickRunsNeverClicks()
{
    QFETCH(bool, animated);
    QWidget window;
    auto *button = new TButton(&window);
    window.show();
    int clicks = 0;
    button->OnClick = [&](QObject *) {
        if (++clicks > 1)
            return;
        if (animated)
            button->animateClick();
        else
            button->click();
    };
    button->click();
    QTest::qWait(300);
    QCOMPARE(clicks, 1);
    // The next press is the user's own, and clicks.
    button->click();
    QCOMPARE(clicks, 2);
}

void WaitingTest::taskThatCannotStartIsSaid()
{
    // Where no thread can start (the user's process limit, no memory for its stack), the click
    // says so and why, and asks nothing.
    if (!qgetenv("LD_PRELOAD").contains("lock_shim"))
        QSKIP("threads start here; see the test waiting_without_threads");
    ForecastFixture fixture;
    // A first click, while threads start, so that the stand-in has started all of its own.
    fixture.Ask(QStringLiteral("Utrecht"));
    QCOMPARE(fixture.service.Requests().size(), 1);
    fixture.boxes.boxes.clear();
    qputenv("VELMORA2_THREADS", "refused");
    fixture.Ask(QStringLiteral("Breda"));
    qunsetenv("VELMORA2_THREADS");
    QCOMPARE(fixture.Boxes(QMessageBox::Critical),
             QStringList {QCoreApplication::applicationName()
                          + QStringLiteral(" cannot start a task: Resource temporarily unavailable.")});
    QCOMPARE(fixture.service.Requests().size(), 1);
    QVERIFY(!Busy::Active());
}

void WaitingTest::laterFiltersSeeKeysDuringWait()
{
    // During a wait the windows lose the user's keys, but a filter installed after the program
    // started (the accessibility bridge's, which hands them to the screen reader) sees them all.
    ForecastFixture fixture;
    KeyWatcher watcher;
    qApp->installEventFilter(&watcher);
    askAndGiveUp(fixture, QStringLiteral("xyz"));
    qApp->removeEventFilter(&watcher);
    QCOMPARE(watcher.presses, 4);
    QCOMPARE(fixture.main.edtwCity->Text(), QStringLiteral("Utrecht"));
}

VELMORA2_TEST_MAIN(WaitingTest)
namespace {
// Closes a dialog as soon as it shows, and says how long after `since` started that was.
class CloseWhenShown : public QObject
{
public:
    explicit CloseWhenShown(const QElapsedTimer &since) : since_(since) {}
    qint64 shownAfter = -1;
    bool busyBefore = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            shownAfter = since_.elapsed();
            QMetaObject::invokeMethod(static_cast<QDialog *>(watched), &QDialog::accept, Qt::QueuedConnection);
        }
        return false;
    }

private:
    const QElapsedTimer &since_;
};
} // namespace

void WaitingTest::dialogWaitsForTheWindowBeforeIt()
{
    // A dialog asked for right after a window became active opens once that window has been
    // active for half a second, input dropped meanwhile; one asked for later, at once.
    WatchWindowActivation();
    QWidget window;
    QElapsedTimer activated;
    window.show();
    window.activateWindow();
    activated.start();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QDialog dialog(&window);
    CloseWhenShown closer(activated);
    dialog.installEventFilter(&closer);
    QTimer::singleShot(0, &window, [&closer] { closer.busyBefore = Busy::Active(); });
    QCOMPARE(ExecOnScreen(dialog), int(QDialog::Accepted));
    QVERIFY2(closer.shownAfter >= 500, qPrintable(QString::number(closer.shownAfter)));
    QVERIFY(closer.busyBefore);
    QVERIFY(!Busy::Active());

    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::qWait(550);
    // The first loop to turn is the dialog's own, not a wait's.
    bool waited = true;
    QTimer::singleShot(0, &window, [&waited] { waited = Busy::Active(); });
    QCOMPARE(ExecOnScreen(dialog), int(QDialog::Accepted));
    QVERIFY(!waited);
}

#include "tst_waiting.moc"
