// Velmora 2: a three-day weather forecast for a place the user types.

#include "main_mvc.h"
#include "notify_window.h"
#include "platform/application.h"
#include "version_record.h"

#include <QIcon>

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    // What the desktop knows the program by: its name (as a screen reader says it), its
    // icon, its id (so that Wayland finds the desktop entry and shows the icon) and its version.
    QCoreApplication::setApplicationName(QStringLiteral("Velmora 2"));
    // The icon from the installed theme, at every size it has; the built-in one elsewhere.
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral(VELMORA2_APP_ID), QIcon(QStringLiteral(":/velmora2/MAINICON.png"))));
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMORA2_APP_ID));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA2_FILE_VERSION));

    try {
        Application->SetTitle(QStringLiteral("Velmora 2"));
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->Run();
    } catch (...) {
        Application->HandleException();
    }
    return 0;
}
