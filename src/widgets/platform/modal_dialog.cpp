// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/modal_dialog.h"

#include "widgets/platform/busy.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <utility>

namespace {
DialogDriver &driver()
{
    static DialogDriver installed;
    return installed;
}

// How long a window is active before the next one opens over it: long enough for a screen
// reader to have taken it in, also when it lags behind (still echoing the keys typed last, on a
// busy machine). Orca 43, told of a new window before it has taken in the one that became active
// before it, takes the new one for the one it has and leaves it unsaid.
constexpr qint64 settleMs = 500;

// When one of the program's windows last became the active one.
class ActivationClock : public QObject
{
public:
    QElapsedTimer since;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType())
            since.start();
        return false;
    }
};

QPointer<ActivationClock> &activationClock()
{
    static QPointer<ActivationClock> clock;
    return clock;
}
} // namespace

int ExecModal(QDialog &dialog)
{
    if (driver())
        return driver()(dialog);
    return ExecOnScreen(dialog);
}

void WatchWindowActivation()
{
    QPointer<ActivationClock> &clock = activationClock();
    if (clock)
        return;
    // A child of the application: it goes with it, and a later application gets its own.
    clock = new ActivationClock;
    clock->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(clock);
}

int ExecOnScreen(QDialog &dialog)
{
    WatchWindowActivation();
    const ActivationClock *const clock = activationClock();
    WaitWithoutInput([clock] { return !clock->since.isValid() || clock->since.elapsed() >= settleMs; }, 1000);
    return dialog.exec();
}

DialogDriver SetDialogDriver(DialogDriver next)
{
    return std::exchange(driver(), std::move(next));
}
