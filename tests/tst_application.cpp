// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The application object: its title, the error box for exceptions escaping event handlers,
// and the end of the event loop when the main window closes.

#include "core/platform/exception.h"
#include "main_mvc.h"
#include "notify_window.h"
#include "test_support.h"
#include "widgets/platform/button.h"
#include "widgets/platform/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <new>
#include <stdexcept>

namespace {
// Clicks a button whose handler runs `handler`, the way the user's click reaches the program.
void clickRunning(const std::function<void()> &handler)
{
    QWidget window;
    auto *button = new TButton(&window);
    button->OnClick = [&handler](QObject *) { handler(); };
    window.show();
    QTest::mouseClick(button, Qt::LeftButton);
}

// A window that notes the application's font while it is built, and fails to build on request.
struct NotingWindow : TForm
{
    static inline QFont fontWhileBuilt;
    static inline bool fail = false;

    NotingWindow()
    {
        fontWhileBuilt = QGuiApplication::font();
        new QLineEdit(this);
        if (fail)
            throw Exception(QStringLiteral("cannot build"));
    }
};
} // namespace

class ApplicationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titleBeforeItIsSet_data();
    void titleBeforeItIsSet();
    void errorBoxText_data();
    void errorBoxText();
    void foreignExceptionShowsEmptyBox();
    void outOfMemorySaysSo();
    void abortIsSilentAndProgramRunsOn();
    void closingMainWindowEndsLoopWhileForecastShows();
    void boxShowsMarkupAsPlainText();
    void windowIsBuiltInTheWindowsFont();
};

void ApplicationTest::titleBeforeItIsSet_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain name") << "/usr/bin/velmora2"
                                << "velmora2";
    // Folder and everything from the first dot are dropped, leaving "VELMORA2"; the letters after
    // the first are then lowered. The first keeps its case, as the row above shows.
    QTest::newRow("capitals and extension") << "/opt/VELMORA2.bin.old"
                                            << "Velmora2";
    QTest::newRow("mixed case") << "Prj_Velmora2_MVC.exe"
                                << "Prj_velmora2_mvc";
}

void ApplicationTest::titleBeforeItIsSet()
{
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(TApplication::TitleFromExecutable(executable), title);
}

void ApplicationTest::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ends in a letter") << "Node \"day\" not found"
                                      << "Node \"day\" not found.";
    QTest::newRow("ends in a digit") << "Error 404"
                                     << "Error 404.";
    // The stop is added by character order, not by grammar: '?' (63) sorts after '.' (46) and gets
    // one, while '!' (33) and ')' (41) sort before it and get none.
    QTest::newRow("ends in a question mark") << "Is this a date?"
                                             << "Is this a date?.";
    QTest::newRow("ends in a full stop") << "The answer is not a forecast."
                                         << "The answer is not a forecast.";
    QTest::newRow("ends in an exclamation mark") << "Wrong!"
                                                 << "Wrong!";
    QTest::newRow("ends in a bracket, which sorts before the stop") << "List index out of bounds (3)"
                                                                    << "List index out of bounds (3)";
    // There is no last character to compare, yet a box is still expected, with an empty text.
    QTest::newRow("empty") << ""
                           << "";
}

void ApplicationTest::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    Application->SetTitle(QStringLiteral("Velmora 2"));
    // Must be installed before the click, or the box would go to the recorder set in main, which
    // only logs a warning.
    RecordedMessageBoxes boxes;
    clickRunning([&] { throw Exception(message); });
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].text, shown);
    QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Velmora 2"));
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
}

void ApplicationTest::foreignExceptionShowsEmptyBox()
{
    RecordedMessageBoxes boxes;
    clickRunning([] { throw std::runtime_error("not one of ours"); });
    // One box with an empty text, which differs from an empty list, meaning no box.
    QCOMPARE(boxes.texts(), QStringList({QString()}));
}

void ApplicationTest::outOfMemorySaysSo()
{
    Application->SetTitle(QStringLiteral("Velmora 2"));
    RecordedMessageBoxes boxes;
    clickRunning([] { throw std::bad_alloc(); });
    QCOMPARE(boxes.texts(), QStringList({QStringLiteral("Out of memory.")}));
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
}

void ApplicationTest::abortIsSilentAndProgramRunsOn()
{
    RecordedMessageBoxes boxes;
    int handled = 0;
    clickRunning([&] {
        // Counted before the throw, so the aborted click adds one and the click after it makes
        // two.
        ++handled;
        throw EAbort();
    });
    clickRunning([&] { ++handled; });
    QCOMPARE(handled, 2);
    QVERIFY(boxes.boxes.isEmpty());
}

void ApplicationTest::closingMainWindowEndsLoopWhileForecastShows()
{
    // Order matters: the form created first is expected to become the main form, as checked below.
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    QCOMPARE(Application->MainForm(), Form1);
    bool forecastShowing = false;
    // Fires only once Run has started the loop, so the close happens inside it.
    QTimer::singleShot(0, [&] {
        Form2->Show();
        forecastShowing = Form2->isVisible();
        // The forecast window is still open here, so Qt's rule of quitting with the last closed
        // window would not end the loop.
        Form1->close();
    });
    Application->Run(); // returns only when the loop ends
    QVERIFY(forecastShowing);
    QVERIFY(!Form1->isVisible());
}

void ApplicationTest::boxShowsMarkupAsPlainText()
{
    // A real box this time: what matters is how Qt renders its text.
    const MessageBoxRecorder unexpected = SetMessageBoxRecorder({});
    const QString markup = QStringLiteral("<b>Warning</b> <img src=\"/dev/zero\"> <a href=\"file:///etc\">here</a>");
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    // Read once the box is up (it may open after a wait of its own).
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (const QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text() == markup) {
                shown = label->text();
                format = label->textFormat();
            }
        }
        box->accept();
    });
    reader.start(5);
    ShowMessageBox({QMessageBox::Warning, QStringLiteral("System Error"), markup, nullptr});
    SetMessageBoxRecorder(unexpected);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown, markup);
}

void ApplicationTest::windowIsBuiltInTheWindowsFont()
{
    // While a window is built, the application's font is the windows' (a line edit lays its
    // text out in it before it takes its own); afterwards, and after a failed build, it is
    // the system's again, for boxes, menus and tool tips.
    const QFont system = QGuiApplication::font();
    QVERIFY(system != TForm::DesignedFont());
    NotingWindow::fail = false;
    NotingWindow *window = nullptr;
    Application->CreateForm(window);
    QCOMPARE(NotingWindow::fontWhileBuilt, TForm::DesignedFont());
    QCOMPARE(QGuiApplication::font(), system);
    QCOMPARE(window->findChild<QLineEdit *>()->font().family(), QStringLiteral("Tahoma"));

    NotingWindow::fail = true;
    QVERIFY_THROWS_EXCEPTION(Exception, Application->CreateForm(window));
    QCOMPARE(QGuiApplication::font(), system);
}

VELMORA2_TEST_MAIN(ApplicationTest)
#include "tst_application.moc"
