// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/application.h"

#include "core/platform/exception.h"
#include "widgets/platform/accessibility.h"
#include "widgets/platform/busy.h"
#include "widgets/platform/form.h"
#include "widgets/platform/message_box.h"
#include "widgets/platform/modal_dialog.h"

#include <QFileInfo>
#include <QFontDatabase>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <new>
#include <unistd.h>
#include <utility>
#include <vector>

TApplication *Application = nullptr;

namespace {
// The windows are laid out for Tahoma. Debian ships a metric-compatible Tahoma with Wine's
// fonts (package fonts-wine), outside the folders fontconfig searches; when it is there, the
// program uses it, else Qt picks the nearest font it has.
void registerTahoma()
{
    const QString tahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFileInfo::exists(tahoma))
        QFontDatabase::addApplicationFont(tahoma);
}

// Qt ends the process (abort, status 134) from inside QGuiApplication's constructor when no
// platform plugin can reach a display, after messages of its own about plugins. While the
// constructor runs, Qt's messages are held back; at its fatal one the program says in one line
// why it cannot start and ends with status 1, as for any failed start. Otherwise the messages
// are passed on once the constructor has run.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
QtMessageHandler passOn = nullptr;
// Qt's own threads may log while the constructor runs.
std::mutex heldMutex;
std::vector<HeldMessage> heldMessages;

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fputs("no display: run Velmora 2 in a desktop session\n", stderr);
        ::_exit(1);
    }
    const std::lock_guard lock(heldMutex);
    heldMessages.push_back({type, context.category, text});
}

int &holdStartMessages(int &argc)
{
    passOn = qInstallMessageHandler(holdMessage);
    return argc;
}

void passOnStartMessages()
{
    qInstallMessageHandler(passOn);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard lock(heldMutex);
        held = std::exchange(heldMessages, {});
    }
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}
} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(holdStartMessages(argc), argv),
      title_(TitleFromExecutable(QString::fromLocal8Bit(argc > 0 ? argv[0] : "")))
{
    passOnStartMessages();
    Application = this;
    // Only closing the main window ends the program; the forecast window merely hides.
    setQuitOnLastWindowClosed(false);
    registerTahoma();
    InstallInputDropper();
    InstallAccessibility();
    WatchWindowActivation();
    // Decided once, for the whole program: a write beyond the process's file size limit fails
    // with EFBIG, which the writer reports, instead of ending the program with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
}

QString TApplication::TitleFromExecutable(const QString &path)
{
    const QString name = QFileInfo(path).fileName().section(u'.', 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

TApplication::~TApplication()
{
    while (!forms_.empty())
        forms_.pop_back();
    Application = nullptr;
}

TApplication::WindowFontWhileBuilding::WindowFontWhileBuilding() : previous_(QGuiApplication::font())
{
    QGuiApplication::setFont(TForm::DesignedFont());
}

TApplication::WindowFontWhileBuilding::~WindowFontWhileBuilding()
{
    QGuiApplication::setFont(previous_);
}

void TApplication::Adopt(std::unique_ptr<TForm> form)
{
    forms_.push_back(std::move(form));
}

void TApplication::Run()
{
    TForm *main = MainForm();
    if (!main)
        return;
    main->Show();
    exec();
}

void TApplication::ShowException(const Exception &e)
{
    QString text = e.Message();
    if (!text.isEmpty() && text.back() > u'.')
        text += u'.';
    ShowMessageBox({QMessageBox::Critical, title_, text, nullptr});
}

void TApplication::HandleException() noexcept
{
    try {
        try {
            throw;
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            ShowException(e);
        } catch (const std::bad_alloc &) {
            ShowException(Exception(QStringLiteral("Out of memory")));
        } catch (...) {
            ShowException(Exception(QString()));
        }
    } catch (...) {
        // Showing the box failed as well (out of memory); there is nobody left to tell.
    }
}
