// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The two windows as their descriptions lay them out, and how their controls behave.

#include "core/forecast_store.h"
#include "core/forecast_words.h"
#include "main_mvc.h"
#include "notify_window.h"
#include "test_support.h"
#include "widgets/platform/accessibility.h"
#include "widgets/platform/label.h"
#include "widgets/platform/link_label.h"
#include "widgets/platform/password_edit.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
// The texts of the text events that reached the accessibility bridge.
QStringList &recordedTexts()
{
    // Kept in a function-local static because the recorder that fills it is installed as a plain
    // function pointer, which cannot capture a local list. Nothing empties it, so a second use
    // would find the texts of the first still in front.
    static QStringList texts;
    return texts;
}

// Labels size themselves to their text in the window font. Debian's Tahoma is metric-
// compatible, not identical, with the one the windows were designed with: widths may differ
// by a few pixels, places and heights not at all.
constexpr int labelWidthTolerance = 3;

QWidget *control(QWidget *window, const QString &name)
{
    // The search goes by object name through all descendants and gives null when no widget has
    // that name, so callers check before they use the result.
    return window->findChild<QWidget *>(name);
}

QString accessibleName(QWidget *widget)
{
    // Qt gives null for a widget it has no accessible interface for. That becomes an empty name,
    // so a comparison fails with a readable message instead of a crash.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Records the addresses the desktop is asked to open.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
    // QDesktopServices finds its handler by method name through the meta-object system, so the
    // method has to stay invokable and the class needs Q_OBJECT.
    Q_INVOKABLE void open(const QUrl &url) { urls << url; }
};

// The names and types here must match the QFETCH lines in checkControl, and every row has to
// stream its values in this order.
void addControlColumns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
}

// Works only inside a test whose _data function called addControlColumns. A failed check returns
// from this helper alone, so the calling test carries on with its next line.
void checkControl(QWidget *window)
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QWidget *widget = control(window, name);
    QVERIFY2(widget, qPrintable(name));
    // Place and height are compared exactly for every control; only the width of a label has some
    // play.
    QCOMPARE(widget->pos(), geometry.topLeft());
    QCOMPARE(widget->height(), geometry.height());
    // A label's width follows its text, so it may differ from the design by the tolerance either
    // way: lblCity, designed 29 wide, passes from 26 to 32. The other controls have a fixed width.
    if (auto *label = qobject_cast<TLabel *>(widget)) {
        QCOMPARE(label->Caption(), text);
        QVERIFY2(qAbs(widget->width() - geometry.width()) <= labelWidthTolerance,
                 qPrintable(QStringLiteral("width %1, designed %2").arg(widget->width()).arg(geometry.width())));
    } else {
        QCOMPARE(widget->width(), geometry.width());
    }
    // An empty expected text means that the row makes no claim about the accessible name, as for
    // the forecast pictures.
    if (!text.isEmpty())
        QCOMPARE(accessibleName(widget), text);
}
} // namespace

class WindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mainWindowControls_data();
    void mainWindowControls();
    void forecastWindowControls_data();
    void forecastWindowControls();
    void windowSettings();
    void forecastWindowDesignedPosition();
    void tabOrderAndStartFocus();
    void placeFieldSelection_data();
    void placeFieldSelection();
    void placeFieldHasNoLengthLimit();
    void keysInPlaceFieldDoNotPressButton_data();
    void keysInPlaceFieldDoNotPressButton();
    void controlsStayPutWhenResized();
    void labelAccelerators_data();
    void labelAccelerators();
    void forecastWindowCloseHidesAndKeepsTexts();
    void spokenNumbers_data();
    void spokenNumbers();
    void screenReaderOrder();
    void passwordFieldGivesNothingAway();
    void spokenContentToldOnceActive();
    void listFocusTellsItsCurrentItem();
    void linkCanBePressed();
    void linkLaidOutWhenShown();
};

void WindowsTest::mainWindowControls_data()
{
    addControlColumns();
    QTest::newRow("lblCity") << "lblCity" << QRect(16, 32, 29, 13) << "Plaats";
    // The text of this row is the field's accessible name, which equals the caption of its label,
    // and not its contents; mainWindowControls checks separately that the field starts empty.
    QTest::newRow("edtwCity") << "edtwCity" << QRect(51, 29, 177, 21) << "Plaats";
    QTest::newRow("btnGetWeatherData") << "btnGetWeatherData" << QRect(40, 64, 113, 25) << "Laat weerbericht zien";
}

void WindowsTest::mainWindowControls()
{
    TForm1 form;
    checkControl(&form);
    QVERIFY(form.edtwCity->Text().isEmpty());
}

void WindowsTest::forecastWindowControls_data()
{
    addControlColumns();
    // One kind of control that appears once for each of the three days. Left edge and size are the
    // same for all days, and top holds one value a day.
    struct Kind
    {
        const char *name;
        int left, width, height;
        int top[3];
    };
    const Kind kinds[]
        = {{"lblDay", 32, 35, 13, {8, 120, 240}},           {"wImageDay", 24, 100, 80, {32, 144, 264}},
           {"lblwConDay", 152, 62, 13, {32, 144, 264}},     {"lblwMinTempDay", 152, 85, 13, {51, 163, 283}},
           {"lblwMaxTempDay", 152, 89, 13, {70, 182, 302}}, {"lblwWindDay", 152, 67, 13, {99, 211, 331}}};
    for (const Kind &kind : kinds) {
        // Days count from 1 and the array from 0. For lblwWindDay and day 3 this gives the name
        // lblwWindDay3 and the rectangle at 152, 331 of 67 by 13. Six kinds times three days make
        // 18 rows.
        for (int day = 1; day <= 3; ++day) {
            const QString name = QString::fromLatin1(kind.name) + QString::number(day);
            // The prefix separates labels from pictures. Until a forecast fills it in, a label's
            // caption is its own name, so the name serves as the expected text; a picture gets an
            // empty one.
            const bool isLabel = name.startsWith(QLatin1String("lbl"));
            QTest::newRow(qPrintable(name))
                << name << QRect(kind.left, kind.top[day - 1], kind.width, kind.height) << (isLabel ? name : QString());
        }
    }
}

void WindowsTest::forecastWindowControls()
{
    TForm2 form;
    checkControl(&form);
}

void WindowsTest::windowSettings()
{
    TForm1 main;
    TForm2 forecast;
    QCOMPARE(main.Caption(), QStringLiteral("Velmora 2 - MVC"));
    QCOMPARE(main.size(), QSize(527, 174));
    QCOMPARE(forecast.Caption(), QStringLiteral("Het weer"));
    QCOMPARE(forecast.size(), QSize(295, 399));
    QVERIFY(!forecast.isVisible());
    for (QWidget *window : {static_cast<QWidget *>(&main), static_cast<QWidget *>(&forecast)}) {
        QCOMPARE(window->fontInfo().family(), QStringLiteral("Tahoma"));
        QCOMPARE(window->font().pixelSize(), 11);
    }
    // The declared order of the members is the order the descriptions create the controls in.
    const QStringList created = [&] {
        QStringList names;
        for (QObject *child : forecast.children())
            if (child->isWidgetType())
                names << child->objectName();
        return names;
    }();
    QCOMPARE(created.mid(0, 4), QStringList({"wImageDay1", "wImageDay2", "wImageDay3", "lblDay1"}));
    QCOMPARE(created.at(17), QStringLiteral("lblwWindDay3"));
    // After the designed controls, the credit line that a forecast from Open-Meteo shows, and
    // the line that marks a stored forecast: above the credit line, its longest text on the two
    // lines it has.
    QCOMPARE(created.mid(18), QStringList({"lblCredit", "lblStored"}));
    QVERIFY(forecast.lblCredit->isHidden());
    QCOMPARE(forecast.lblCredit->pos(), QPoint(24, 372));
    QVERIFY(forecast.lblStored->isHidden());
    const QString longest = StoredForecastLine(QDateTime(QDate(2027, 9, 29), QTime(23, 59)));
    QVERIFY(longest.contains(QStringLiteral("woensdag 29 september 23:59")));
    forecast.lblStored->setText(longest);
    QVERIFY(forecast.lblStored->heightForWidth(forecast.lblStored->width()) <= forecast.lblStored->height());
    QVERIFY(forecast.lblStored->geometry().bottom() < forecast.lblCredit->y());
}

void WindowsTest::forecastWindowDesignedPosition()
{
    TForm2 forecast;
    // The first showing puts the window at its designed place. Later showings must leave it where
    // the user moved it, which the move, close and second Show check.
    forecast.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&forecast));
    QCOMPARE(forecast.pos(), QPoint(760, 312));
    forecast.move(100, 50);
    forecast.close();
    forecast.Show();
    QCOMPARE(forecast.pos(), QPoint(100, 50));
}

void WindowsTest::tabOrderAndStartFocus()
{
    TForm1 form;
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Focus arrives with window events some time after the call, so the focus checks retry until
    // it is there instead of comparing once.
    QTRY_COMPARE(QApplication::focusWidget(), form.edtwCity);
    // The label has to refuse the focus, or Tab and Shift+Tab would stop there on the way between
    // field and button.
    QCOMPARE(form.lblCity->focusPolicy(), Qt::NoFocus);
    QTest::keyClick(form.edtwCity, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), form.btnGetWeatherData);
    QTest::keyClick(form.btnGetWeatherData, Qt::Key_Backtab);
    QTRY_COMPARE(QApplication::focusWidget(), form.edtwCity);
}

void WindowsTest::placeFieldSelection_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<QString>("expectedSelection");
    QTest::newRow("entered by keyboard") << false << "Utrecht";
    QTest::newRow("entered by mouse click") << true << "";
}

void WindowsTest::placeFieldSelection()
{
    QFETCH(bool, byMouse);
    QFETCH(QString, expectedSelection);
    TForm1 form;
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.edtwCity->setText(QStringLiteral("Utrecht"));
    // The focus starts on the button so that the field really gains it in the next step. What is
    // selected depends on how it gains it: Tab selects the whole text, a mouse click only places
    // the cursor.
    form.btnGetWeatherData->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form.btnGetWeatherData);
    if (byMouse)
        QTest::mouseClick(form.edtwCity, Qt::LeftButton, {}, QPoint(20, 10));
    else
        QTest::keyClick(form.btnGetWeatherData, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), form.edtwCity);
    QCOMPARE(form.edtwCity->selectedText(), expectedSelection);
}

void WindowsTest::placeFieldHasNoLengthLimit()
{
    TForm1 form;
    // Longer than the 32767 characters a QLineEdit accepts by default, so the text would be cut
    // short if the field did not raise that limit.
    const QString place(40000, u'x');
    form.edtwCity->setText(place);
    QCOMPARE(form.edtwCity->GetTextLen(), 40000);
    form.edtwCity->setText(QStringLiteral("Zürich 🌦"));
    // Six letters, a space and one emoji count as 8 characters. The emoji takes two UTF-16 units,
    // so the length of the QString itself would be 9.
    QCOMPARE(form.edtwCity->GetTextLen(), 8);
}

void WindowsTest::keysInPlaceFieldDoNotPressButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("onButton");
    // The number of clicks expected once the key has been released; while the key is still down,
    // the test expects none in every row.
    QTest::addColumn<int>("clicks");
    QTest::newRow("Return in field") << int(Qt::Key_Return) << false << 0;
    QTest::newRow("Enter in field") << int(Qt::Key_Enter) << false << 0;
    QTest::newRow("Escape in field") << int(Qt::Key_Escape) << false << 0;
    QTest::newRow("Space on button") << int(Qt::Key_Space) << true << 1;
    QTest::newRow("Return on button") << int(Qt::Key_Return) << true << 1;
    QTest::newRow("Enter on button") << int(Qt::Key_Enter) << true << 1;
    QTest::newRow("Escape on button") << int(Qt::Key_Escape) << true << 0;
}

void WindowsTest::keysInPlaceFieldDoNotPressButton()
{
    QFETCH(int, key);
    QFETCH(bool, onButton);
    QFETCH(int, clicks);
    TForm1 form;
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy spy(form.btnGetWeatherData, &QAbstractButton::clicked);
    const RecordedMessageBoxes boxes; // a click asks for a forecast, and there is no key
    // The cast gives both branches one type, since button and field are different classes and the
    // conditional would not compile without it.
    QWidget *target = onButton ? static_cast<QWidget *>(form.btnGetWeatherData) : form.edtwCity;
    target->setFocus();
    // A key presses the button when it is let go, not before (so that a dialog the click opens
    // gets the keyboard after the key).
    QTest::keyPress(target, Qt::Key(key));
    QCOMPARE(spy.count(), 0);
    QTest::keyRelease(target, Qt::Key(key));
    QCOMPARE(spy.count(), clicks);
}

void WindowsTest::controlsStayPutWhenResized()
{
    TForm1 form;
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Smaller than the controls need: the field reaches to x 228 and the button to y 89. The
    // window must accept this size and cut them off, without a minimum size or a layout that moves
    // them.
    form.resize(120, 60);
    QTRY_COMPARE(form.size(), QSize(120, 60));
    QCOMPARE(form.edtwCity->geometry(), QRect(51, 29, 177, 21));
    QCOMPARE(form.btnGetWeatherData->geometry(), QRect(40, 64, 113, 25));
    form.resize(900, 700);
    QTRY_COMPARE(form.size(), QSize(900, 700));
    QCOMPARE(form.btnGetWeatherData->geometry(), QRect(40, 64, 113, 25));
}

void WindowsTest::labelAccelerators_data()
{
    QTest::addColumn<QString>("caption");
    // The text as it appears on the screen: a single ampersand marks an accelerator and
    // disappears, and a doubled one shows as one.
    QTest::addColumn<QString>("drawn");
    QTest::newRow("plain") << "Plaats"
                           << "Plaats";
    QTest::newRow("accelerator") << "&Plaats"
                                 << "Plaats";
    QTest::newRow("doubled ampersand") << "Weer && wind"
                                       << "Weer & wind";
    // Far wider than the 62 pixels designed for this label, so it shows that the label grows with
    // its caption.
    QTest::newRow("long text grows") << QString(60, u'W') << QString(60, u'W');
}

void WindowsTest::labelAccelerators()
{
    QFETCH(QString, caption);
    QFETCH(QString, drawn);
    TForm2 form;
    form.lblwConDay2->SetCaption(caption);
    // The expected width is measured from the drawn text in the window's font. Measuring the
    // caption would count the accelerator's ampersand as well.
    QCOMPARE(form.lblwConDay2->width(), form.fontMetrics().size(Qt::TextSingleLine, drawn).width());
    // The top left corner stays in place, so a longer caption makes the label grow to the right.
    QCOMPARE(form.lblwConDay2->pos(), QPoint(152, 144));
    QCOMPARE(accessibleName(form.lblwConDay2), drawn);
}

void WindowsTest::forecastWindowCloseHidesAndKeepsTexts()
{
    TForm2 form;
    form.SetCaption(QStringLiteral("Het Weer in Breda"));
    form.lblwWindDay1->SetCaption(QStringLiteral("3.61 mps"));
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // close returns true when the window accepts being closed. The window object lives on, so its
    // captions are still there for the next Show.
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QCOMPARE(form.Caption(), QStringLiteral("Het Weer in Breda"));
    QCOMPARE(form.lblwWindDay1->Caption(), QStringLiteral("3.61 mps"));
    form.Show();
    QVERIFY(form.isVisible());
}

void WindowsTest::spokenNumbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("wind");
    QTest::newRow("decimal comma") << "12.43"
                                   << "12,43 graden Celsius"
                                   << "12,43 meter per seconde";
    QTest::newRow("two decimals, zeros kept") << "9.50"
                                              << "9,50 graden Celsius"
                                              << "9,50 meter per seconde";
    QTest::newRow("one") << "1"
                         << "1 graad Celsius"
                         << "1 meter per seconde";
    // Singular or plural goes by the value and not the spelling: 1.0 takes "graad" like 1, while
    // 1.5 takes "graden". The digits themselves are spoken as written, with a comma for the point.
    QTest::newRow("one, written with a decimal") << "1.0"
                                                 << "1,0 graad Celsius"
                                                 << "1,0 meter per seconde";
    QTest::newRow("minus one") << "-1"
                               << "-1 graad Celsius"
                               << "-1 meter per seconde";
    QTest::newRow("zero") << "0"
                          << "0 graden Celsius"
                          << "0 meter per seconde";
    // The sign is kept even for zero, and zero takes the plural.
    QTest::newRow("minus zero") << "-0.0"
                                << "-0,0 graden Celsius"
                                << "-0,0 meter per seconde";
    QTest::newRow("integer") << "28"
                             << "28 graden Celsius"
                             << "28 meter per seconde";
    QTest::newRow("one and a bit") << "1.5"
                                   << "1,5 graden Celsius"
                                   << "1,5 meter per seconde";
}

void WindowsTest::spokenNumbers()
{
    QFETCH(QString, number);
    QFETCH(QString, temperature);
    QFETCH(QString, wind);
    QCOMPARE(SpokenTemperature(number), temperature);
    QCOMPARE(SpokenWind(number), wind);
}

void WindowsTest::screenReaderOrder()
{
    // The main window's label before the field it names; the forecast window's pictures left
    // out, as the condition beside each says the same in words.
    TForm1 main;
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&main);
    QCOMPARE(window->child(0)->object(), main.lblCity);
    QCOMPARE(window->child(1)->object(), main.edtwCity);
    const auto labels = QAccessible::queryAccessibleInterface(main.edtwCity)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.front().first->object(), main.lblCity);

    // The forecast window, which only shows, takes the focus itself when it opens: a screen
    // reader then presents it and reviews it.
    TForm2 forecast;
    forecast.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&forecast));
    QTRY_COMPARE(QApplication::focusWidget(), &forecast);
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(&forecast);
    QCOMPARE(rows->child(0)->object(), forecast.lblDay1);
    QCOMPARE(rows->child(1)->object(), forecast.lblwConDay1);
    for (int i = 0; i < rows->childCount(); ++i)
        QVERIFY(rows->child(i)->role() != QAccessible::Graphic);

    // With its spoken content, that has the focus: a read-only text of no size, last in the
    // reading order, that a screen reader says on opening and reads by say all.
    forecast.hide();
    const QString sentences
        = QStringLiteral("Utrecht, NL. dinsdag, lichte regen, laagste temperatuur 1 graad Celsius.");
    TForm2 spoken;
    spoken.SetSpokenContent(sentences);
    spoken.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&spoken));
    auto *content = spoken.findChild<QLineEdit *>(QStringLiteral("spokenContent"));
    QVERIFY(content);
    QTRY_COMPARE(QApplication::focusWidget(), content);
    QCOMPARE(content->size(), QSize(0, 0));
    QAccessibleInterface *said = QAccessible::queryAccessibleInterface(content);
    QCOMPARE(said->role(), QAccessible::EditableText);
    QVERIFY(said->state().readOnly);
    QCOMPARE(said->textInterface()->text(0, said->textInterface()->characterCount()), sentences);
    QAccessibleInterface *spokenWindow = QAccessible::queryAccessibleInterface(&spoken);
    QCOMPARE(spokenWindow->child(spokenWindow->childCount() - 1)->object(), content);
    QCOMPARE(spoken.SpokenContent(), sentences);
}

void WindowsTest::passwordFieldGivesNothingAway()
{
    // What assistive technology may learn of a secret typed into the field: its name, that it
    // is a password field, and how long the secret is: its text is one bullet a character, and
    // so are the text events that leave the program, though Qt's line edit puts the typed
    // characters into them even in password mode. (What Orca then speaks is heard in
    // tests/desktop/screen_reader.py.)
    QWidget window;
    auto *field = new TPasswordEdit(&window);
    // An ordinary field for comparison: its text must pass through the handling unchanged, which
    // shows that only password fields are masked.
    auto *plain = new QLineEdit(&window);
    field->setAccessibleName(QStringLiteral("Sleutel"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClicks(field, QStringLiteral("0123456789abcdef"));
    // Starts at 2 and covers 3 characters, which leaves the cursor at 5. The selection and cursor
    // checks further down rely on these numbers.
    field->setSelection(2, 3);
    QCOMPARE(field->echoMode(), QLineEdit::Password);

    // The events as the line edit sends them, through the program's handling to a recorder
    // that stands where the accessibility bridge stands (the offscreen platform has no bridge).
    const auto record = [](QAccessibleEvent *event) {
        if (event->type() == QAccessible::TextInserted) {
            recordedTexts() << static_cast<QAccessibleTextInsertEvent *>(event)->textInserted();
        } else if (event->type() == QAccessible::TextRemoved) {
            recordedTexts() << static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved();
        } else if (event->type() == QAccessible::TextUpdated) {
            const auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
            recordedTexts() << updated->textRemoved() << updated->textInserted();
        }
    };
    // The order matters. The recorder goes in first so that the program's handler, installed after
    // it, finds it as the one to pass events on to. Installing null then returns the program's
    // handler and takes it out of service, so only the events sent by hand below reach the
    // recorder.
    QAccessible::installUpdateHandler(record);
    InstallAccessibility();
    const QAccessible::UpdateHandler handling = QAccessible::installUpdateHandler(nullptr);
    QAccessibleTextInsertEvent typed(field, 0, QStringLiteral("0123"));
    QAccessibleTextRemoveEvent removed(field, 3, QStringLiteral("3"));
    QAccessibleTextUpdateEvent replaced(field, 0, QStringLiteral("012"), QStringLiteral("xy"));
    QAccessibleTextInsertEvent elsewhere(plain, 0, QStringLiteral("Utrecht"));
    // The list names its element type because the four events are of different classes. They live
    // on the stack and are handed over one after another, which fixes the order of the recorded
    // texts.
    for (QAccessibleEvent *event : std::initializer_list<QAccessibleEvent *> {&typed, &removed, &replaced, &elsewhere})
        handling(event);
    InstallAccessibility(); // as the program had it
    const QString bullet(QChar(0x2022));
    // One bullet for each character: four for 0123, one for 3, then the update's three removed and
    // two inserted. The last entry comes from the ordinary field and stays readable.
    QCOMPARE(
        recordedTexts(),
        QStringList({bullet.repeated(4), bullet, bullet.repeated(3), bullet.repeated(2), QStringLiteral("Utrecht")}));

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().passwordEdit);
    QVERIFY(accessible->state().editable);
    QAccessibleTextInterface *text = accessible->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 16);
    QCOMPARE(text->text(0, 16), bullet.repeated(16));
    // The range runs past the end of the 16 characters, so it is cut off there and only positions
    // 14 and 15 give a bullet.
    QCOMPARE(text->text(14, 20), bullet.repeated(2));
    QCOMPARE(text->cursorPosition(), 5);
    // Both begin at -1, which is no valid position, so a call that leaves them untouched fails the
    // comparison.
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(2, 5));
    // The editable text and value interfaces would be further ways to the contents besides the
    // masked text, so the field must not offer them.
    QVERIFY(!accessible->editableTextInterface());
    QVERIFY(!accessible->valueInterface());
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Sleutel"));
    QCOMPARE(accessible->text(QAccessible::Value), QString());
    QCOMPARE(accessible->text(QAccessible::Description), QString());
}

void WindowsTest::spokenContentToldOnceActive()
{
    // The sentences a window's content line says, filled in before its window is active, leave
    // no text event of their own: the window's activation presents them, once. Changed while
    // the window is active, they do leave.
    TForm2 form;
    form.SetSpokenContent(QString());
    auto *line = form.findChild<QLineEdit *>(QStringLiteral("spokenContent"));
    QVERIFY(line);
    recordedTexts().clear();
    QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
        if (event->type() == QAccessible::TextInserted)
            recordedTexts() << static_cast<QAccessibleTextInsertEvent *>(event)->textInserted();
    });
    InstallAccessibility();
    const QAccessible::UpdateHandler handling = QAccessible::installUpdateHandler(nullptr);
    QAccessibleTextInsertEvent beforeShown(line, 0, QStringLiteral("zondag"));
    handling(&beforeShown);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QAccessibleTextInsertEvent whileActive(line, 0, QStringLiteral("maandag"));
    handling(&whileActive);
    InstallAccessibility(); // as the program had it
    QCOMPARE(recordedTexts(), QStringList {QStringLiteral("maandag")});
}

void WindowsTest::listFocusTellsItsCurrentItem()
{
    // A list getting the focus is followed by its current item getting it, which a screen reader
    // then says; the focus moving among the items, and another widget's, pass as they come.
    QWidget window;
    auto *list = new QListWidget(&window);
    list->addItems({QStringLiteral("een"), QStringLiteral("twee"), QStringLiteral("drie")});
    list->setCurrentRow(1);
    auto *other = new QLineEdit(&window);
    recordedTexts().clear();
    QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
        if (event->type() == QAccessible::Focus)
            recordedTexts() << event->object()->metaObject()->className() + QStringLiteral(" %1").arg(event->child());
    });
    InstallAccessibility();
    const QAccessible::UpdateHandler handling = QAccessible::installUpdateHandler(nullptr);
    QAccessibleEvent listFocused(list, QAccessible::Focus);
    QAccessibleEvent itemFocused(list, QAccessible::Focus);
    itemFocused.setChild(2);
    QAccessibleEvent otherFocused(other, QAccessible::Focus);
    for (QAccessibleEvent *event : {&listFocused, &itemFocused, &otherFocused})
        handling(event);
    InstallAccessibility(); // as the program had it
    QCOMPARE(recordedTexts(),
             QStringList({QStringLiteral("QListWidget -1"), QStringLiteral("QListWidget 1"),
                          QStringLiteral("QListWidget 2"), QStringLiteral("QLineEdit -1")}));
}

void WindowsTest::linkCanBePressed()
{
    // Pressed by assistive technology, the credit link opens what a click opens.
    OpenedUrls opened;
    // Sends https addresses to the recorder, so that pressing the link does not start a browser on
    // the machine that runs the test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    TForm2 form;
    QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(form.lblCredit)->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The window is never shown here, so the press has to work without the link being on the
    // screen.
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Taken away before the comparisons, because a failed one returns from the test at once and
    // the recorder is a local object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(opened.urls, QList<QUrl> {QUrl(form.lblCredit->Url())});
    QCOMPARE(form.lblCredit->Url(), QStringLiteral("https://open-meteo.com/"));
}

void WindowsTest::linkLaidOutWhenShown()
{
    // A link set while off the screen is laid out when it is shown, and one on the screen at
    // once: either way its text is the link and its size fits that text.
    QWidget window;
    auto *link = new TLinkLabel(&window);
    link->SetCaption(QStringLiteral("Gegevens & meer"));
    // The ampersand in the address, like the one in the caption, must be escaped in the link's
    // markup, while the tool tip shows the address as it is.
    link->SetUrl(QStringLiteral("https://example.org/?a=1&b=2"));
    QCOMPARE(link->toolTip(), QStringLiteral("https://example.org/?a=1&b=2"));
    window.show();
    QVERIFY(link->isVisible());
    QCOMPARE(link->text(), QStringLiteral("<a href=\"https://example.org/?a=1&amp;b=2\">Gegevens &amp; meer</a>"));
    // The size is compared right after showing, without waiting for events, so the layout has to
    // be done by the time show returns.
    QCOMPARE(link->size(), link->sizeHint());
    const int width = link->width();

    // The link is on the screen now, so the new caption must reach both text and size within this
    // call.
    link->SetCaption(QStringLiteral("Gegevens & nog veel meer"));
    QCOMPARE(link->text(),
             QStringLiteral("<a href=\"https://example.org/?a=1&amp;b=2\">Gegevens &amp; nog veel meer</a>"));
    QCOMPARE(link->size(), link->sizeHint());
    // Guards against a size that stays at the old caption's width: the longer caption has to make
    // the link wider.
    QVERIFY(link->width() > width);
}

// The moc file included after this holds the meta-object code for OpenedUrls and WindowsTest. Both
// are declared in a source file and not a header, so the program would not link without it.
VELMORA2_TEST_MAIN(WindowsTest)
#include "tst_windows.moc"
