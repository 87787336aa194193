// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The key asked for on first use: the dialog, what it takes, and the settings file it writes.

#include "forecast_fixture.h"
#include "key_dialog.h"
#include "widgets/platform/accessibility.h"
#include "widgets/platform/busy.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include <csignal>
#include <sys/resource.h>

namespace {
const QString key = ForecastFixture::apiKey;

// Works the key dialog as a person would: types each text and presses OK, until the dialog
// closes; presses Annuleren when the texts run out. Records what the dialog showed.
class KeyTyping
{
public:
    // From construction to destruction this object answers the dialogs that the program opens. The
    // results are gathered in the public fields below, which a test reads after Ask() has
    // returned.
    explicit KeyTyping(const QStringList &texts)
    {
        // The driver keeps a pointer to this object and a copy of the texts. The one that was set
        // before is kept, to be put back by the destructor.
        previous_ = SetDialogDriver([this, texts](QDialog &dialog) {
            auto *keyDialog = qobject_cast<TKeyDialog *>(&dialog);
            // A dialog of another kind is rejected and leaves no trace in the fields.
            if (!keyDialog)
                return int(QDialog::Rejected);
            // Counts over the whole life of the object, so a second click that asks nothing leaves
            // the number as it was.
            ++asked;
            owner = dialog.parentWidget();
            hidden = childNamed<QLineEdit>(keyDialog, "edtKey")->echoMode() == QLineEdit::Password;
            // isVisibleTo() tells whether the line would show if the dialog did; isVisible() would
            // be false for a dialog that is driven without being put on the screen.
            firstProblem = childNamed<QLabel>(keyDialog, "lblProblem")->isVisibleTo(keyDialog)
                ? childNamed<QLabel>(keyDialog, "lblProblem")->text()
                : QString();
            for (const QString &text : texts) {
                childNamed<QLineEdit>(keyDialog, "edtKey")->setText(text);
                childNamed<QDialogButtonBox>(keyDialog, "buttons")->button(QDialogButtonBox::Ok)->click();
                // An accepted text ends the dialog, and the texts after it stay unused.
                if (dialog.result() == QDialog::Accepted)
                    return int(QDialog::Accepted);
                // An entry is added for each refused text, empty if the dialog said nothing, so
                // that problems[i] belongs to texts[i].
                problems << (childNamed<QLabel>(keyDialog, "lblProblem")->isVisibleTo(keyDialog)
                                 ? childNamed<QLabel>(keyDialog, "lblProblem")->text()
                                 : QString());
            }
            // Reached when no text was accepted. With an empty list this is the first thing done,
            // which is how the tests cancel.
            childNamed<QDialogButtonBox>(keyDialog, "buttons")->button(QDialogButtonBox::Cancel)->click();
            return dialog.result();
        });
    }
    // Objects of this class must end in the reverse order of their making, as local variables do,
    // or an older driver would be put back over a newer one.
    ~KeyTyping() { SetDialogDriver(std::move(previous_)); }
    // A copy would put the previous driver back twice, and the installed driver would still point
    // to the first object.
    KeyTyping(const KeyTyping &) = delete;
    KeyTyping &operator=(const KeyTyping &) = delete;

    int asked = 0;
    // Borrowed from the dialog and compared by address; not owned here.
    QWidget *owner = nullptr;
    bool hidden = false;
    QString firstProblem; ///< what the dialog said before anything was typed
    QStringList problems;

private:
    DialogDriver previous_;
};

} // namespace

class KeyDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void askedWithoutUsableKey_data();
    void askedWithoutUsableKey();
    void acceptedKeyIsKeptAndUsed_data();
    void acceptedKeyIsKeptAndUsed();
    void wrongKeyKeepsDialogOpen();
    void newFileInNewFolderForUserAlone();
    void unwritableSettings_data();
    void unwritableSettings();
    void storeWaitsWithWindowsLive_data();
    void storeWaitsWithWindowsLive();
    void dialogKeepsItsWholeText();
    void whatAScreenReaderIsGiven_data();
    void whatAScreenReaderIsGiven();
    void wrongKeySaidOnceEachTime();
    void storedKeysProblemStaysWhileTyping();
    void unusableKeyInTheFileSaid_data();
    void unusableKeyInTheFileSaid();
    void refusedKeyOfferedForReplacing_data();
    void refusedKeyOfferedForReplacing();
};

// Settings from which no usable key can be read, each a different reason to ask for one. The empty
// row means that there is no file at all.
void KeyDialogTest::askedWithoutUsableKey_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("no settings file") << QByteArray();
    QTest::newRow("no key") << QByteArray("[General]\nForecastHost=127.0.0.1:1\n");
    QTest::newRow("key too short") << "[General]\nForecastApiKey=" + key.left(31).toLatin1() + "\n";
    // In the file a key must be in small letters. Typed into the dialog, capitals are accepted and
    // converted.
    QTest::newRow("key in capitals") << "[General]\nForecastApiKey=" + key.toUpper().toLatin1() + "\n";
    // The file gets a backslash and an n, the INI escape for a newline, and then the real end of
    // the line. The value is thus one character too long, though it looks right when printed.
    QTest::newRow("key ending in a newline") << "[General]\nForecastApiKey=" + key.toLatin1() + "\\n\n";
    // The name counts only within its group: a key of the same name under [Other] belongs to
    // something else.
    QTest::newRow("key in another group") << "[Other]\nForecastApiKey=" + key.toLatin1() + "\n";
}

void KeyDialogTest::askedWithoutUsableKey()
{
    QFETCH(QByteArray, settings);
    ForecastFixture fixture;
    const QString file = ForecastSettings::FileName();
    // The fixture's own settings go first, so that the row with empty settings really runs without
    // a file.
    QFile::remove(file);
    if (!settings.isEmpty())
        writeFile(file, settings);
    KeyTyping cancel({});
    fixture.Ask(QStringLiteral("Utrecht"));
    QCOMPARE(cancel.asked, 1);
    // The dialog belongs to the main window, so it stays in front of it and blocks it.
    QCOMPARE(cancel.owner, Form1);
    QVERIFY(cancel.hidden);
    // Cancelled: nothing asked, nothing said, nothing written.
    QVERIFY(fixture.service.Requests().isEmpty());
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    QVERIFY(fixture.TempFiles().isEmpty());
    // Compared byte for byte. In the row without a file, the empty text also covers that none was
    // made.
    QCOMPARE(readFile(file), settings);
}

// HOST stands for the service's address, which is known only once the fixture runs. The key's line
// is expected directly below [General], with the other lines unchanged and in their old order.
void KeyDialogTest::acceptedKeyIsKeptAndUsed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray stored = "ForecastApiKey=" + key.toLatin1();
    // Writing the file anew through a settings class would lose the comments and could sort the
    // lines, hence the comparison of the whole text. The key under [Other] must survive as it is.
    QTest::newRow("other settings, comments and groups kept")
        << key
        << QByteArray("; Velmora 2\n[General]\nForecastHost=HOST\n; how long\nTimeoutSeconds=20\n\n[Other]\n"
                      "ForecastApiKey=keep-me\n")
        << "; Velmora 2\n[General]\n" + stored
            + "\nForecastHost=HOST\n; how long\nTimeoutSeconds=20\n\n[Other]\nForecastApiKey=keep-me\n";
    // Blanks around the key and capitals are put right before the check. The unusable line goes,
    // so there are not two lines for one setting.
    QTest::newRow("pasted with blanks and capitals")
        << " \t" + key.toUpper() + "  \n"
        << QByteArray("[General]\nForecastApiKey=too-short\nForecastHost=HOST\n")
        << "[General]\n" + stored + "\nForecastHost=HOST\n";
    // Lines before the first heading count as [General] in an INI file. The heading is put above
    // them, so the host keeps its meaning.
    QTest::newRow("lines before any group")
        << key << QByteArray("ForecastHost=HOST\n") << "[General]\n" + stored + "\nForecastHost=HOST\n";
}

void KeyDialogTest::acceptedKeyIsKeptAndUsed()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    ForecastFixture fixture;
    const QString file = ForecastSettings::FileName();
    const QByteArray host = fixture.service.Host().toLatin1();
    // replace() minds the case, so it changes the value HOST and leaves the name ForecastHost
    // alone.
    writeFile(file, QByteArray(before).replace("HOST", host));
    // Readable by everybody to begin with, as an editor would leave it, so that the mode checked
    // below must come from the store.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    KeyTyping typing({typed});
    fixture.Ask(QStringLiteral("Utrecht"));

    QCOMPARE(typing.asked, 1);
    QCOMPARE(readFile(file), QByteArray(after).replace("HOST", host));
    // A file that holds the key is for the user alone, also when it was readable by others.
    QCOMPARE(fileMode(file), 0600);
    // The click that asked for the key goes on by itself with the new one, and with a single
    // request.
    QCOMPARE(fixture.service.Requests().size(), 1);
    QCOMPARE(fixture.service.Requests().front().params.value(QStringLiteral("APPID")), key);
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    QCOMPARE(Form2->Caption(), QStringLiteral("Het Weer in Utrecht (demo)"));

    // The next click reads the key from the file and asks nothing.
    fixture.Ask(QStringLiteral("Breda"));
    QCOMPARE(typing.asked, 1);
    QCOMPARE(fixture.service.Requests().size(), 2);
}

void KeyDialogTest::wrongKeyKeepsDialogOpen()
{
    ForecastFixture fixture;
    const QString file = ForecastSettings::FileName();
    QFile::remove(file);
    // In turn: no key at all, one character too few, one too many, the right length with a letter
    // past f, and nothing typed.
    const QStringList wrong = {QStringLiteral("geheim"), key.left(31), key + u'0', QString(32, u'g'), QString()};
    KeyTyping typing(wrong);
    fixture.Ask(QStringLiteral("Utrecht"));
    // Five texts, five refusals: the dialog stayed open after each and closed only by Annuleren.
    // The equal sizes also keep the index below in range.
    QCOMPARE(typing.problems.size(), wrong.size());
    for (qsizetype i = 0; i < wrong.size(); ++i) {
        QCOMPARE(typing.problems[i],
                 QStringLiteral("Dit is geen bruikbare sleutel. Een sleutel heeft precies 32 "
                                "tekens: de cijfers 0-9 en de letters a-f."));
    }
    // A refused text may not leave even an empty settings file behind.
    QVERIFY(!QFile::exists(file));
    QVERIFY(fixture.service.Requests().isEmpty());
    QVERIFY(fixture.boxes.boxes.isEmpty());
}

void KeyDialogTest::newFileInNewFolderForUserAlone()
{
    const QTemporaryDir config;
    UseSettingsFolder(config.path());
    // Stored directly, without dialog or fixture: the folder velmora2 does not exist yet and must
    // be made on the way.
    ForecastSettings::StoreApiKey(key);
    const QString file = ForecastSettings::FileName();
    QCOMPARE(file, config.filePath(QStringLiteral("velmora2/velmora2.conf")));
    QCOMPARE(readFile(file), "[General]\nForecastApiKey=" + key.toLatin1() + "\n");
    QCOMPARE(fileMode(file), 0600);
    // The folder is closed to others too, not just the file in it.
    QCOMPARE(fileMode(QFileInfo(file).path()), 0700);
    QCOMPARE(ForecastSettings::Read().ForecastApiKey, key);

    // Every folder made on the way is for the user alone, as ~/.config is on a new account.
    const QString home = config.filePath(QStringLiteral("home"));
    // Only the home folder is made, so that the store has two levels to create below it, .config
    // and velmora2.
    QVERIFY(QDir().mkpath(home));
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME"), oldHome = qgetenv("HOME");
    // Without this variable the settings belong in .config below the home folder, which HOME moves
    // into the temporary folder.
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home));
    ForecastSettings::StoreApiKey(key);
    const QString made = ForecastSettings::FileName();
    // Both variables are put back before the checks, because a failing check would return and
    // leave the later tests with the wrong home.
    qputenv("XDG_CONFIG_HOME", configHome);
    qputenv("HOME", oldHome);
    QCOMPARE(made, home + QStringLiteral("/.config/velmora2/velmora2.conf"));
    QCOMPARE(fileMode(home + QStringLiteral("/.config")), 0700);
    QCOMPARE(fileMode(home + QStringLiteral("/.config/velmora2")), 0700);
}

void KeyDialogTest::unwritableSettings_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::addColumn<QString>("reason");
    // The reason is the system's text for a passed size limit, which takes the place of a full
    // disk here; a disk that is really full gives another text.
    QTest::newRow("disk full") << false << "File too large";
    QTest::newRow("folder cannot be made") << true << "Not a directory";
}

void KeyDialogTest::unwritableSettings()
{
    QFETCH(bool, folderIsAFile);
    QFETCH(QString, reason);
    ForecastFixture fixture;
    const QString file = ForecastSettings::FileName();
    const QByteArray before = "[General]\nForecastHost=" + fixture.service.Host().toLatin1() + "\n";
    if (folderIsAFile) {
        // A plain file takes the place of the settings folder, so that neither the folder nor
        // anything in it can be made, whatever rights the user has.
        QVERIFY(QDir(QFileInfo(file).path()).removeRecursively());
        writeFile(QFileInfo(file).path(), "not a folder");
    } else {
        writeFile(file, before);
    }
    // A file size limit makes every write fail as a full disk does, also for root. The signal
    // that the limit raises is left as it is: the program must not die of it.
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Ten bytes are just "[General]\n", so a file with the key cannot be finished. Only the soft
    // limit is lowered: with the hard one untouched, the process may raise it again. In the other
    // row the limit stays as it was.
    const rlimit full {folderIsAFile ? limit.rlim_cur : 10, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &full);
    KeyTyping typing({key});
    fixture.Ask(QStringLiteral("Utrecht"));
    // The limit holds for the whole process, so it is lifted before the checks and before anything
    // else has to write.
    setrlimit(RLIMIT_FSIZE, &limit);

    // Exactly one box, with the file and the system's reason. The key just typed is not used when
    // it cannot be kept, so no request follows.
    QCOMPARE(fixture.boxes.texts(),
             QStringList {QStringLiteral("The key cannot be saved in %1: %2.").arg(file, reason)});
    QVERIFY(fixture.service.Requests().isEmpty());
    // The failed store must leave the old settings whole, which rules out writing over the file in
    // place.
    if (!folderIsAFile)
        QCOMPARE(readFile(file), before);
    // Nothing half written left beside it: the file and the lock file of its stores only.
    const QStringList left = QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // Sorted by name and with hidden files included, so a temporary file under any name would show
    // up as an extra entry. In the row without a folder there is nothing to list.
    QCOMPARE(left,
             folderIsAFile ? QStringList()
                           : QStringList({QStringLiteral("velmora2.conf"), QStringLiteral("velmora2.conf.lock")}));
}

void KeyDialogTest::storeWaitsWithWindowsLive_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("box");
    // The place marker is filled with the settings path in the test, since the path is not known
    // here.
    QTest::newRow("another program holds the lock past the bound")
        << false << "The key cannot be saved in %1: another program kept it locked for over 5 seconds.";
    QTest::newRow("Escape during the wait") << true << "";
}

void KeyDialogTest::storeWaitsWithWindowsLive()
{
    // The key typed, its store waits for another program's lock as a download waits: the
    // windows go on painting (a timer never stops for long), Escape gives up at once.
    QFETCH(bool, escape);
    QFETCH(QString, box);
    ForecastFixture fixture;
    fixture.WriteSettings(fixture.service.Host(), {});
    const QString file = ForecastSettings::FileName();
    const QByteArray before = readFile(file);
    fixture.main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.main));
    StoppedLockHolder holder(file);

    QElapsedTimer since;
    since.start();
    qint64 lastTick = 0, longestGap = 0;
    QTimer ticks;
    ticks.setInterval(10);
    connect(&ticks, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, since.elapsed() - lastTick);
        lastTick = since.elapsed();
    });
    ticks.start();
    if (escape) {
        QTimer::singleShot(300, [&] {
            QVERIFY(Busy::Active());
            QTest::keyClick(fixture.main.edtwCity, Qt::Key_Escape);
        });
    }
    KeyTyping typing({key});
    fixture.Ask(QStringLiteral("Utrecht"));
    const qint64 took = since.elapsed();
    ticks.stop();

    QCOMPARE(fixture.boxes.texts(), box.isEmpty() ? QStringList() : QStringList {box.arg(file)});
    // A lock waited for on this thread would stop the ticks for the wait's 5 s; a loaded machine
    // may hold the thread back for a few hundred milliseconds.
    QVERIFY2(longestGap < 1000, qPrintable(QStringLiteral("%1 ms without a tick").arg(longestGap)));
    if (escape)
        QVERIFY2(took < 4000, qPrintable(QString::number(took)));
    QVERIFY(fixture.service.Requests().isEmpty());
    QCOMPARE(readFile(file), before);
    QVERIFY(!Busy::Active());
}

void KeyDialogTest::dialogKeepsItsWholeText()
{
    // As a person sees it: shown, a wrong key typed, OK pressed. Then every line of text has
    // the room it needs, inside the dialog.
    TKeyDialog dialog(nullptr);
    // Shown with show() and not run modally, so that the test itself can type into it.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(childNamed<QLineEdit>(&dialog, "edtKey"), QStringLiteral("geheim"));
    // Return works as OK does. With a wrong key the dialog must stay open and the problem line
    // come up.
    QTest::keyClick(childNamed<QLineEdit>(&dialog, "edtKey"), Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QVERIFY(childNamed<QLabel>(&dialog, "lblProblem")->isVisible());
    // The new line changes the layout, and the sizes are right only after the pending events have
    // been handled.
    QCoreApplication::processEvents();
    for (QLabel *label : {childNamed<QLabel>(&dialog, "lblExplanation"), childNamed<QLabel>(&dialog, "lblProblem")}) {
        const QRect place = label->geometry();
        QVERIFY2(dialog.rect().contains(place), qPrintable(label->text().left(40)));
        // The text is wrapped, so the height it needs depends on the width it was given; a label
        // with less cuts off its last lines.
        QVERIFY2(place.height() >= label->heightForWidth(place.width()),
                 qPrintable(QStringLiteral("%1: %2 high, needs %3")
                                .arg(label->text().left(40))
                                .arg(place.height())
                                .arg(label->heightForWidth(place.width()))));
    }
    // The problem line pushes the buttons down, and they must not end up below the dialog's edge.
    QVERIFY(childNamed<QDialogButtonBox>(&dialog, "buttons")->geometry().bottom() <= dialog.rect().bottom());
}

void KeyDialogTest::whatAScreenReaderIsGiven_data()
{
    QTest::addColumn<bool>("wrongKeyTyped");
    QTest::addColumn<QString>("spoken");
    // The spoken rule says "0 tot 9" where the shown text has "0-9", which would be read with a
    // dash or as a sum.
    const QString rule
        = QStringLiteral("Een sleutel heeft precies 32 tekens, de cijfers 0 tot 9 en de letters a tot f.");
    QTest::newRow("opened for an unusable stored key")
        << false << QStringLiteral("De sleutel in uw instellingenbestand is geen bruikbare sleutel. ") + rule;
    QTest::newRow("a wrong key and OK") << true << QStringLiteral("Dit is geen bruikbare sleutel. ") + rule;
}

void KeyDialogTest::whatAScreenReaderIsGiven()
{
    // Each thing once, in sentences: the explanation and the problem without colons, dashes
    // between numbers or the settings file's path (spelled out symbol by symbol); the problem
    // as the key field's description and by a line that the field controls (so not once more
    // among the dialog's loose texts), there from the start so that a review finds it at once.
    QFETCH(bool, wrongKeyTyped);
    QFETCH(QString, spoken);
    const QString file = ForecastSettings::FileName();
    TKeyDialog dialog(nullptr, wrongKeyTyped ? TKeyDialog::Problem() : TKeyDialog::UnusableKeyProblem(file));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *line = childNamed<QLabel>(&dialog, "lblProblem");
    QVERIFY(line->isVisible());
    if (wrongKeyTyped) {
        QTest::keyClicks(childNamed<QLineEdit>(&dialog, "edtKey"), QStringLiteral("geheim"));
        QTest::keyClick(childNamed<QLineEdit>(&dialog, "edtKey"), Qt::Key_Return);
    }
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(childNamed<QLineEdit>(&dialog, "edtKey"));
    QAccessibleInterface *problem = QAccessible::queryAccessibleInterface(line);
    const QString explanation
        = QAccessible::queryAccessibleInterface(childNamed<QLabel>(&dialog, "lblExplanation"))->text(QAccessible::Name);
    QCOMPARE(field->text(QAccessible::Description), spoken);
    QCOMPARE(problem->text(QAccessible::Name), spoken);
    QVERIFY(line->text().contains(QLatin1String("geen bruikbare sleutel")));
    for (const QString &text : {explanation, spoken}) {
        for (const QString &noise : {QStringLiteral(":"), QStringLiteral("0-9"), QStringLiteral("("),
                                     QStringLiteral("\u201c"), QStringLiteral("velmora2.conf")})
            QVERIFY2(!text.contains(noise), qPrintable(noise + QStringLiteral(" in ") + text));
    }
    QVERIFY(explanation.contains(QLatin1String("uw instellingenbestand")));
    QCOMPARE(problem->role(), QAccessible::StaticText);
    QVERIFY(!problem->state().invisible);
    const auto controllers = problem->relations(QAccessible::Controller);
    QCOMPARE(controllers.size(), 1);
    QCOMPARE(controllers.front().first->object(), field->object());

}

namespace {
// How often the program's announcements were shown while it lives, each one said anew.
class AnnouncementsShown : public QObject
{
public:
    int count = 0;

    AnnouncementsShown() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("announcement"))
            ++count;
        return false;
    }
};
} // namespace

void KeyDialogTest::wrongKeySaidOnceEachTime()
{
    // After a wrong key a screen reader in the field is told the reason once: by the change of
    // the field's description where the accessibility bridge tells it, else announced, alone,
    // as a notification of the application; the same reason again changes no description, and
    // is announced. An edit takes the reason away, shown and described, and says nothing.
    TKeyDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *field = childNamed<QLineEdit>(&dialog, "edtKey");
    auto *line = childNamed<QLabel>(&dialog, "lblProblem");
    const QString reason
        = QStringLiteral("Dit is geen bruikbare sleutel. Een sleutel heeft precies 32 tekens, de cijfers 0 tot 9 "
                         "en de letters a tot f.");
    const auto description = [field] { return QAccessible::queryAccessibleInterface(field)->text(QAccessible::Description); };
    const int announcedAtFirst = DescriptionChangesAreTold() ? 0 : 1;
    QTest::keyClicks(field, QStringLiteral("geheim"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(description(), reason);
    if (const auto *announcement = dialog.findChild<QLabel *>(QStringLiteral("announcement"))) {
        QAccessibleInterface *said = QAccessible::queryAccessibleInterface(const_cast<QLabel *>(announcement));
        QCOMPARE(said->role(), QAccessible::Notification);
        QCOMPARE(said->text(QAccessible::Name), reason);
        QCOMPARE(said->parent()->object(), qApp);
        QCOMPARE(announcement->size(), QSize(0, 0));
    }
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("announcement")) != nullptr, announcedAtFirst == 1);
    AnnouncementsShown announced;
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(announced.count, 1);

    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(description(), QString());
    QCOMPARE(line->text(), QString());
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(description(), reason);
    QCOMPARE(announced.count, 1 + announcedAtFirst);
    QVERIFY(line->text().contains(QLatin1String("geen bruikbare sleutel")));
}

void KeyDialogTest::storedKeysProblemStaysWhileTyping()
{
    // What is wrong with the stored key stays true while a new one is typed.
    TKeyDialog dialog(nullptr, TKeyDialog::RefusedKeyProblem());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(childNamed<QLineEdit>(&dialog, "edtKey"), QStringLiteral("abc"));
    QCOMPARE(childNamed<QLabel>(&dialog, "lblProblem")->text(), TKeyDialog::RefusedKeyProblem().shown);
}

// The dialog explains itself when the file has a key that cannot be used. Without a key, or with
// an empty one, there is nothing wrong to point out and it opens without a problem.
void KeyDialogTest::unusableKeyInTheFileSaid_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("said");
    QTest::newRow("key in single quotes") << "ForecastApiKey='" + key.toLatin1() + "'" << true;
    // 31 good characters and a g make 32: the length is right, so only the check of the letters
    // finds it.
    QTest::newRow("a typo") << "ForecastApiKey=" + key.left(31).toLatin1() + "g" << true;
    QTest::newRow("no key line") << QByteArray("; no key yet") << false;
    QTest::newRow("an empty key") << QByteArray("ForecastApiKey=") << false;
}

void KeyDialogTest::unusableKeyInTheFileSaid()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, said);
    ForecastFixture fixture;
    const QString file = ForecastSettings::FileName();
    writeFile(file, "[General]\nForecastHost=" + fixture.service.Host().toLatin1() + "\n" + line + "\n");
    // Cancelled at once, as the test is about what the dialog says on opening.
    KeyTyping cancel({});
    fixture.Ask(QStringLiteral("Utrecht"));
    QCOMPARE(cancel.asked, 1);
    QCOMPARE(cancel.firstProblem, said ? TKeyDialog::UnusableKeyProblem(file).shown : QString());
    QVERIFY(cancel.firstProblem.isEmpty() || cancel.firstProblem.contains(file));
    // The problem names the file but must not show the key in it, not even when that key is
    // unusable only because of its quotes.
    QVERIFY(!cancel.firstProblem.contains(key.left(8)));
    QVERIFY(fixture.service.Requests().isEmpty());
}

void KeyDialogTest::refusedKeyOfferedForReplacing_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("askedWith");
    // Well formed, 32 characters from 0-9 and a-f, so the program cannot see that it is wrong.
    // Only the service's refusal tells.
    const QString stored = QStringLiteral("fedcba9876543210fedcba9876543210");
    QTest::newRow("a new key: stored and asked with") << QStringList {key} << key;
    // Annuleren here means "keep my key" and not "stop": the click goes on, as a new key may have
    // become active since.
    QTest::newRow("Annuleren: asked with the stored key") << QStringList {} << stored;
}

void KeyDialogTest::refusedKeyOfferedForReplacing()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, askedWith);
    ForecastFixture fixture;
    const QString stored = QStringLiteral("fedcba9876543210fedcba9876543210");
    fixture.WriteSettings(fixture.service.Host(), stored);
    KeyTyping typing(typed);
    // The stored key is refused at both forecasts: the box that says so, and no dialog yet.
    fixture.Ask(QStringLiteral("Utrecht"));
    // The stored key has the right form, so the first click asks the service and does not open the
    // dialog.
    QCOMPARE(typing.asked, 0);
    // The daily forecast refuses first, then the 3-hour one; only after both is the key taken for
    // refused.
    QCOMPARE(fixture.service.Requests().size(), 2);
    QVERIFY(fixture.Boxes(QMessageBox::Warning).front().contains(QLatin1String("not valid, or not active yet")));

    // The next click offers to replace it first.
    fixture.boxes.boxes.clear();
    fixture.Ask(QStringLiteral("Breda"));
    QCOMPARE(typing.asked, 1);
    QCOMPARE(typing.firstProblem, TKeyDialog::RefusedKeyProblem().shown);
    // The last request belongs to the second click, whose key must be the one chosen in the
    // dialog.
    QCOMPARE(fixture.service.Requests().last().params.value(QStringLiteral("APPID")), askedWith);
    // What was asked with is also what the file holds: the new key was stored, or the old one left
    // alone.
    QCOMPARE(ForecastSettings::Read().ForecastApiKey, askedWith);
    if (askedWith == key) {
        QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
        QCOMPARE(Form2->Caption(), QStringLiteral("Het Weer in Breda (demo)"));
    } else {
        // The old key is refused once more, and the user is told again.
        QVERIFY(!fixture.boxes.boxes.isEmpty());
    }
}

VELMORA2_TEST_MAIN(KeyDialogTest)
#include "tst_key_dialog.moc"
