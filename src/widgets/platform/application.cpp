#include "platform/application.h"

#include "platform/exception.h"
#include "platform/form.h"
#include "platform/message_box.h"

#include <QFileInfo>
#include <QFontDatabase>

#include <csignal>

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
} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv), title_(TitleFromExecutable(QString::fromLocal8Bit(argc > 0 ? argv[0] : "")))
{
    Application = this;
    // Only closing the main window ends the program; the forecast window merely hides.
    setQuitOnLastWindowClosed(false);
    registerTahoma();
    TForm::InstallAccessibility();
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
        } catch (...) {
            ShowException(Exception(QString()));
        }
    } catch (...) {
        // Showing the box failed as well (out of memory); there is nobody left to tell.
    }
}
