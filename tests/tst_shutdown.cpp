// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The end of the program: closing the main window while the forecast window shows ends the
// event loop, and the application object destroys its windows, the last created first.
// A plain program rather than a Qt Test one, since it has to outlive its application object.

#include "main_mvc.h"
#include "notify_window.h"
#include "widgets/platform/application.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList destroyed;
    bool forecastShowing = false;
    {
        TApplication application(argc, argv);
        Application->SetTitle(QStringLiteral("Velmora 2"));
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        for (QWidget *window : {static_cast<QWidget *>(Form1), static_cast<QWidget *>(Form2)}) {
            const QString name = window->objectName();
            QObject::connect(window, &QObject::destroyed, [&destroyed, name] { destroyed << name; });
        }
        QTimer::singleShot(0, [&forecastShowing] {
            Form2->Show();
            forecastShowing = Form2->isVisible();
            Form1->close();
        });
        Application->Run();
    }
    const bool ended = forecastShowing && destroyed == QStringList {QStringLiteral("TForm2"), QStringLiteral("TForm1")};
    if (!ended)
        std::printf("forecast window showing: %d, destroyed: %s\n", forecastShowing, qPrintable(destroyed.join(u' ')));
    std::printf("shutdown: %d passed, %d failed\n", ended ? 1 : 0, ended ? 0 : 1);
    return ended ? 0 : 1;
}
