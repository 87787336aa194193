// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// Velmora 2: a three-day weather forecast for a place the user types.

#include "core/command_line.h"
#include "core/platform/exception.h"
#include "core/platform/logging.h"
#include "main_mvc.h"
#include "notify_window.h"
#include "version_record.h"
#include "widgets/platform/application.h"

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QResource>
#include <QStandardPaths>
#include <QTextStream>

#include <exception>

namespace {
// A PNG file decoded as PNG. Asked to read a file of a format it has built in, Qt's image
// reader would first load every installed image-format plugin (and their libraries) to ask
// whether one of them reads it instead.
QPixmap pngPicture(const QString &file)
{
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// The built-in icon, 32 x 32 pixels, as the build decoded them from its PNG: premultiplied
// ARGB words, stored uncompressed (see tools/icon_pixels.cpp).
QPixmap builtInIcon()
{
    constexpr int side = 32;
    const QResource pixels(QStringLiteral(":/velmora2/MAINICON.argb32"));
    Q_ASSERT(pixels.compressionAlgorithm() == QResource::NoCompression && pixels.size() == side * side * 4);
    return QPixmap::fromImage(QImage(pixels.data(), side, side, QImage::Format_ARGB32_Premultiplied));
}

// The icon at every size the package installs into the icon theme, beside the built-in one.
// The files are named directly: asking the theme for them (QIcon::fromTheme) reads every
// theme's index first and would add a third to the time before the main window shows.
QIcon windowIcon()
{
    QIcon icon(builtInIcon());
    for (const QLatin1String size : {QLatin1String("48x48"), QLatin1String("64x64"), QLatin1String("128x128")}) {
        const QString file
            = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                     QStringLiteral("icons/hicolor/%1/apps/" VELMORA2_APP_ID ".png").arg(size));
        if (!file.isEmpty())
            icon.addPixmap(pngPicture(file));
    }
    return icon;
}

// The arguments as the command line gave them, the program's name first.
QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// An exception that left the event loop: only the button's handler turns one into a box, so
// this is a programming error. It is logged, and the program ends without touching a widget.
int escapedException() noexcept
{
    try {
        throw;
    } catch (const Exception &e) {
        qCCritical(lcProgram, "An exception escaped the event loop: %s", qUtf8Printable(e.Message()));
    } catch (const std::exception &e) {
        qCCritical(lcProgram, "An exception escaped the event loop: %s", e.what());
    } catch (...) {
        qCCritical(lcProgram, "An exception of an unknown type escaped the event loop");
    }
    return 70; // EX_SOFTWARE: an internal software error
}
} // namespace

int main(int argc, char *argv[])
{
    // With one of its options, the forecast on the command line: no window, no display.
    if (CommandLine::Asked(argumentsOf(argc, argv))) {
        QCoreApplication application(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("velmora2"));
        QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA2_FILE_VERSION));
        QTextStream out(stdout);
        QTextStream err(stderr);
        return CommandLine::Run(QCoreApplication::arguments(), out, err);
    }
    TApplication application(argc, argv);
    // What the desktop knows the program by: its name (as a screen reader says it), its
    // icon, its id (so that Wayland finds the desktop entry and shows the icon) and its version.
    QCoreApplication::setApplicationName(QStringLiteral("Velmora 2"));
    QApplication::setWindowIcon(windowIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMORA2_APP_ID));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA2_FILE_VERSION));

    try {
        Application->SetTitle(QStringLiteral("Velmora 2"));
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
    } catch (...) {
        // A start that failed is told in the error box, and the program ends.
        Application->HandleException();
        return 1;
    }
    try {
        Application->Run();
    } catch (...) {
        return escapedException();
    }
    return 0;
}
