#include "platform/busy.h"

#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>

#include <thread>

namespace {
int depth = 0;

// Drops the user's input to every window of the program.
class InputDropper : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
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
            return true;
        default:
            return false;
        }
    }
};

InputDropper &dropper()
{
    static InputDropper instance;
    return instance;
}
} // namespace

Busy::Busy()
{
    if (depth++ == 0) {
        QCoreApplication::instance()->installEventFilter(&dropper());
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        QGuiApplication::sync();
    }
}

Busy::~Busy()
{
    if (--depth == 0) {
        QGuiApplication::restoreOverrideCursor();
        QCoreApplication::instance()->removeEventFilter(&dropper());
    }
}

bool Busy::Active()
{
    return depth > 0;
}

bool RunWhileBusy(const std::function<void(const std::atomic<bool> &cancel)> &job)
{
    // Busy before the job starts: making it busy delivers the events waiting, and a quit of
    // the loop delivered before the loop runs would be lost.
    const Busy busy;
    std::atomic<bool> ended = false;
    std::atomic<bool> cancel = false;
    QEventLoop loop;
    std::thread worker([&] {
        job(cancel);
        ended = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Ends when the job has ended, or at once when the application quits: quitting ends every
    // event loop of the thread.
    loop.exec();
    cancel = !ended;
    worker.join();
    return !cancel;
}
