// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The second reference of the start-up benchmark: the program's two windows as they are
// designed, built from Qt's own widgets and nothing else (no layer of ours, no document, no
// accessibility of ours). Tahoma is registered from Wine's fonts as the program registers it,
// and made the application's font, so that no other font is loaded. The main window shows a
// label, a field and a button; the forecast window is made hidden, with its three picture
// places and fifteen labels sized to their designed texts. What this program costs more than
// the minimal window is what Qt costs for the windows themselves.

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {
QFont designedFont()
{
    const QString tahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFileInfo::exists(tahoma))
        QFontDatabase::addApplicationFont(tahoma);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

void addLabel(QWidget *window, const QString &text, QPoint at)
{
    auto *label = new QLabel(text, window);
    label->move(at);
    label->adjustSize();
}

// The forecast window: per day a picture and five texts, each day's row below the one before.
std::unique_ptr<QWidget> forecastWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Het weer"));
    window->resize(295, 399);
    struct Text
    {
        const char *name;
        QPoint firstDay;
    };
    const Text texts[] = {{"lblDay", {32, 8}},
                          {"lblwConDay", {152, 32}},
                          {"lblwMinTempDay", {152, 51}},
                          {"lblwMaxTempDay", {152, 70}},
                          {"lblwWindDay", {152, 99}}};
    const int rowDown[] = {0, 112, 232};
    for (const int down : rowDown)
        (new QLabel(window.get()))->setGeometry(24, 32 + down, 100, 80);
    for (const Text &text : texts) {
        for (int day = 0; day < 3; ++day)
            addLabel(window.get(), QLatin1String(text.name) + QString::number(day + 1),
                     text.firstDay + QPoint(0, rowDown[day]));
    }
    return window;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setFont(designedFont());
    QWidget main;
    main.setWindowTitle(QStringLiteral("Designed windows in Qt"));
    main.resize(527, 174);
    addLabel(&main, QStringLiteral("Plaats"), {16, 32});
    (new QLineEdit(&main))->setGeometry(51, 29, 177, 21);
    (new QPushButton(QStringLiteral("Laat weerbericht zien"), &main))->setGeometry(40, 64, 113, 25);
    const std::unique_ptr<QWidget> forecast = forecastWindow();
    main.show();
    return application.exec();
}
