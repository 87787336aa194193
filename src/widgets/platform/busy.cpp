// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/busy.h"

#include "core/platform/exception.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <exception>
#include <thread>
#include <utility>

namespace {
int depth = 0;
QEventLoop *waiting = nullptr; // the loop of the RunWhileBusy that waits, if one does

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// Whether `receiver` belongs to the modal window in front, if there is one. Input reaches a
// widget first through its window's QWindow, then the widget itself.
bool inModalWindow(QObject *receiver)
{
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    if (const auto *window = qobject_cast<QWindow *>(receiver))
        return window == modal->windowHandle();
    const auto *widget = qobject_cast<QWidget *>(receiver);
    return widget && widget->window() == modal;
}

// While a wait runs, drops the user's input to every window of the program but a modal one in
// front.
class InputDropper : public QObject
{
public:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (depth == 0 || !isUserInput(event->type()) || inModalWindow(receiver))
            return false;
        // Escape stops the wait: the one key that the user can use to give up on it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && waiting)
            waiting->quit();
        return true;
    }
};

InputDropper *dropper = nullptr;
} // namespace

void InstallInputDropper()
{
    if (dropper)
        return;
    // A child of the application: it goes with it, and a later application gets its own.
    dropper = new InputDropper;
    dropper->setParent(QCoreApplication::instance());
    QObject::connect(dropper, &QObject::destroyed, [] { dropper = nullptr; });
    QCoreApplication::instance()->installEventFilter(dropper);
}

Busy::Busy()
{
    // The count, the event filter and the cursor belong to the thread of the windows.
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    InstallInputDropper();
    if (depth++ == 0) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        QGuiApplication::sync();
    }
}

Busy::~Busy()
{
    if (--depth == 0)
        QGuiApplication::restoreOverrideCursor();
}

bool Busy::Active()
{
    return depth > 0;
}

bool RunWhileBusy(const std::function<void(std::stop_token stop)> &job)
{
    // Busy before the job starts: making it busy delivers the events waiting, and a quit of
    // the loop delivered before the loop runs would be lost.
    const Busy busy;
    std::atomic<bool> ended = false;
    std::exception_ptr failure;
    bool stopped = false;
    QEventLoop loop;
    const auto work = [&](std::stop_token stop) {
        try {
            job(std::move(stop));
        } catch (...) {
            failure = std::current_exception();
        }
        ended = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    {
        // Declared after the loop, so joined before the loop is gone, also when this throws.
        std::jthread worker;
        try {
            worker = std::jthread(work);
        } catch (const std::system_error &e) {
            throw TaskNotStarted(e);
        }
        // Ends when the job has ended, at Escape, or at once when the application quits:
        // quitting ends every event loop of the thread.
        QEventLoop *const outer = std::exchange(waiting, &loop);
        loop.exec();
        waiting = outer;
        stopped = !ended;
        if (stopped)
            worker.request_stop();
    }
    // What the user did while this thread joined a stopped worker is still queued: it is
    // dropped too, while the program is still busy, rather than delivered once the wait is over.
    if (stopped)
        QCoreApplication::processEvents();
    if (failure)
        std::rethrow_exception(failure);
    return !stopped;
}

void WaitWithoutInput(const std::function<bool()> &settled, int timeoutMs)
{
    if (settled())
        return;
    InstallInputDropper();
    ++depth;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (settled())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    --depth;
}
