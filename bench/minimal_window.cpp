// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The baseline for the start-up benchmark: the least Qt Widgets program, one window with a
// line of text, as Qt's own "Hello world" has it.

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Hello world"));
    window.setWindowTitle(QStringLiteral("Minimal window"));
    window.resize(527, 174);
    window.show();
    return application.exec();
}
