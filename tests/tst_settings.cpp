// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The settings file: one grammar for reading and for storing the key, exactly one file read,
// links, permissions, and files that are not settings files at all.

#include "core/forecast_service.h"
#include "core/platform/exception.h"
#include "core/platform/settings_file.h"
#include "core/platform/user_files.h"
#include "core_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <QRegularExpression>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");

// What a store may leave in the settings folder: the file, and the lock file of its stores.
const QStringList storedFiles {QStringLiteral("velmora2.conf"), QStringLiteral("velmora2.conf.lock")};

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The lock calls of this process as the file system gives them: "nfs" where an exclusive flock
// needs a descriptor open for writing, as on NFS; "none" where no lock can be had (ENOLCK); empty
// where the kernel's own apply. Set by the tests that run this program under tests/lock_shim.c.
QByteArray lockCalls()
{
    return qgetenv("VELMORA2_LOCK_CALLS");
}

// How many entries a folder of /proc/self holds: "task" the threads, "fd" the open descriptors.
int countIn(const char *folder)
{
    return int(QDir(QStringLiteral("/proc/self/") + QLatin1String(folder))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                   .size());
}

// A wait that runs the job on a thread of its own and stops it after a few milliseconds, as
// Escape does.
bool stopSoon(const std::function<void(std::stop_token)> &job)
{
    std::jthread worker(job);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    worker.request_stop();
    return false;
}
} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void storedKeyReadsBack_data();
    void storedKeyReadsBack();
    void valuesRead_data();
    void valuesRead();
    void onlyTheOneFileIsRead();
    void linkedFileStaysLinked();
    void readOnlyFileIsNotReplaced();
    void notASettingsFile_data();
    void notASettingsFile();
    void storeNeverOutgrowsTheReader_data();
    void storeNeverOutgrowsTheReader();
    void valueThatWouldNotReadBackIsRefused_data();
    void valueThatWouldNotReadBackIsRefused();
    void programsStoringAtOnceLoseNothing_data();
    void programsStoringAtOnceLoseNothing();
    void lockHeldTooLongIsSaid();
    void linkedFilesShareOneLock();
    void folderWritableButNotReadable();
    void storesWhereLocksFail();
    void waitsGivenUpLeaveNothing();
    void lockFileThatCannotBeOpened();
    void taskThatCannotStartIsSaid();
    void locklessHomeKeepsCheckedValues();
    void relativeFoldersIgnored_data();
    void relativeFoldersIgnored();

private:
    QTemporaryDir config_;
};

void SettingsTest::init()
{
    QVERIFY(config_.isValid());
    UseSettingsFolder(config_.path());
    QDir(config_.filePath(QStringLiteral("velmora2"))).removeRecursively();
}

void SettingsTest::storedKeyReadsBack_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray k = "ForecastApiKey=" + key.toLatin1();
    QTest::newRow("no file") << QByteArray() << "[General]\n" + k + "\n";
    QTest::newRow("[general]") << QByteArray("[general]\nTimeoutSeconds=20\n")
                               << "[general]\n" + k + "\nTimeoutSeconds=20\n";
    QTest::newRow("[ General ]") << QByteArray("[ General ]\nForecastApiKey=old\n") << "[ General ]\n" + k + "\n";
    QTest::newRow("[General] ; note") << QByteArray("[General] ; note\nTimeoutSeconds=20\n")
                                      << "[General] ; note\n" + k + "\nTimeoutSeconds=20\n";
    QTest::newRow("CR line ends") << QByteArray("[General]\rForecastApiKey=old\rTimeoutSeconds=20\r")
                                  << "[General]\r" + k + "\rTimeoutSeconds=20\r";
    QTest::newRow("CRLF line ends") << QByteArray("[General]\r\nTimeoutSeconds=20\r\n")
                                    << "[General]\r\n" + k + "\r\nTimeoutSeconds=20\r\n";
    QTest::newRow("line continuation before the key")
        << QByteArray("[General]\nNote=first part \\\nForecastApiKey=old\n")
        << "[General]\nNote=first part \\\n" + k + "\n";
    QTest::newRow("open quote before the key")
        << QByteArray("[General]\nNote=\"open\nForecastApiKey=old\n") << "[General]\nNote=\"open\n" + k + "\n";
    QTest::newRow("percent-encoded key name")
        << QByteArray("[General]\nForecast%41piKey=bad\n") << "[General]\n" + k + "\nForecast%41piKey=bad\n";
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[General]\nForecastApiKey=old\n")
                                     << "\xEF\xBB\xBF[General]\n" + k + "\n";
    QTest::newRow("duplicate groups") << QByteArray(
        "[General]\nTimeoutSeconds=20\n[Other]\nx=1\n[General]\nForecastApiKey=old\n")
                                      << "[General]\nTimeoutSeconds=20\n[Other]\nx=1\n[General]\n" + k + "\n";
    QTest::newRow("comments and another group")
        << QByteArray("; mine\n# also mine\n[Other]\nForecastApiKey=keep-me\n")
        << "[General]\n" + k + "\n; mine\n# also mine\n[Other]\nForecastApiKey=keep-me\n";
    QTest::newRow("key set twice") << QByteArray("ForecastApiKey=a\n[General]\nForecastApiKey = \"b\"\n")
                                   << k + "\n[General]\n" + k + "\n";
    QTest::newRow("Latin-1 comment kept byte for byte")
        << QByteArray("; caf\xE9 \xFF\n[General]\n") << "; caf\xE9 \xFF\n[General]\n" + k + "\n";
    QTest::newRow("last line without an end") << QByteArray("[General]") << "[General]\n" + k + "\n";
}

void SettingsTest::storedKeyReadsBack()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const QString file = ForecastSettings::FileName();
    if (!before.isEmpty())
        writeFile(file, before);
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0 || before.isEmpty());

    ForecastSettings::StoreApiKey(key);
    QCOMPARE(readFile(file), after);
    QCOMPARE(ForecastSettings::Read().ForecastApiKey, key);
    // Readable by the user alone, also where it was readable by others before.
    QCOMPARE(fileMode(file), 0600);
    QCOMPARE(filesIn(QFileInfo(file).path()), storedFiles);
    QCOMPARE(fileMode(SettingsFile::LockFileName(file)), 0600);
}

void SettingsTest::valuesRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("host");
    QTest::newRow("not set") << QByteArray("[General]\n") << "https://api.openweathermap.org";
    QTest::newRow("before any group") << QByteArray("ForecastHost=127.0.0.1:9\n") << "http://127.0.0.1:9";
    QTest::newRow("blanks and quotes") << QByteArray("[General]\n  ForecastHost = \"127.0.0.1:9\"  \n")
                                       << "http://127.0.0.1:9";
    QTest::newRow("last one counts") << QByteArray("ForecastHost=a.example\n[general]\nForecastHost=b.example\n")
                                     << "https://b.example";
    QTest::newRow("in another group") << QByteArray("[Other]\nForecastHost=a.example\n")
                                      << "https://api.openweathermap.org";
    QTest::newRow("commented out") << QByteArray("[General]\n;ForecastHost=a.example\n#ForecastHost=b.example\n")
                                   << "https://api.openweathermap.org";
    QTest::newRow("key names are exact") << QByteArray("[General]\nforecasthost=a.example\n")
                                         << "https://api.openweathermap.org";
}

void SettingsTest::valuesRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, host);
    writeFile(ForecastSettings::FileName(), content);
    QCOMPARE(ForecastSettings::Read().ServiceAddress, host);
}

void SettingsTest::onlyTheOneFileIsRead()
{
    // Where QSettings would also look: a file beside the program's folder, and the system's.
    const QTemporaryDir system;
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system.path()));
    const QByteArray elsewhere = "[General]\nForecastApiKey=" + key.toLatin1() + "\nTimeoutSeconds=7\n";
    writeFile(config_.filePath(QStringLiteral("velmora2.conf")), elsewhere);
    writeFile(system.filePath(QStringLiteral("velmora2/velmora2.conf")), elsewhere);
    writeFile(system.filePath(QStringLiteral("velmora2.conf")), elsewhere);

    ForecastSettings settings = ForecastSettings::Read();
    QCOMPARE(settings.ForecastApiKey, QString());
    QCOMPARE(settings.Timeout.count(), 30);
    writeFile(ForecastSettings::FileName(), "[General]\nTimeoutSeconds=9\n");
    settings = ForecastSettings::Read();
    QCOMPARE(settings.ForecastApiKey, QString());
    QCOMPARE(settings.Timeout.count(), 9);
    qunsetenv("XDG_CONFIG_DIRS");
}

void SettingsTest::linkedFileStaysLinked()
{
    // A dotfile manager keeps the real file elsewhere and links it into place.
    const QString file = ForecastSettings::FileName();
    const QString real = config_.filePath(QStringLiteral("dotfiles/velmora2.conf"));
    writeFile(real, "[General]\nTimeoutSeconds=20\n");
    QDir().mkpath(QFileInfo(file).path());
    QVERIFY(QFile::link(real, file));

    ForecastSettings::StoreApiKey(key);
    QCOMPARE(QFileInfo(file).symLinkTarget(), real);
    QCOMPARE(readFile(real), "[General]\nForecastApiKey=" + key.toLatin1() + "\nTimeoutSeconds=20\n");
    QCOMPARE(fileMode(real), 0600);
    QCOMPARE(ForecastSettings::Read().ForecastApiKey, key);
}

void SettingsTest::readOnlyFileIsNotReplaced()
{
    const QString file = ForecastSettings::FileName();
    const QByteArray before = "[General]\nTimeoutSeconds=20\n";
    writeFile(file, before);
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
    QCOMPARE(resultOf([] {
                 ForecastSettings::StoreApiKey(key);
                 return QString();
             }),
             QStringLiteral("The key cannot be saved in %1: the file is read-only").arg(file));
    QCOMPARE(readFile(file), before);
    QCOMPARE(fileMode(file), 0444);
}

void SettingsTest::notASettingsFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder"
                              << "Is a directory";
    QTest::newRow("a pipe nobody writes to") << "fifo"
                                             << "it is not a regular file";
    QTest::newRow("a link to /dev/zero") << "zero"
                                         << "it is not a regular file";
    QTest::newRow("larger than 64 KiB") << "large"
                                        << "it is larger than 64 KiB";
    QTest::newRow("UTF-16") << "utf-16"
                            << "it is written in UTF-16 or UTF-32, not in UTF-8";
    QTest::newRow("UTF-32, big-endian") << "utf-32"
                                        << "it is written in UTF-16 or UTF-32, not in UTF-8";
}

void SettingsTest::notASettingsFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString file = ForecastSettings::FileName();
    QDir().mkpath(QFileInfo(file).path());
    const QByteArray path = QFile::encodeName(file);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(file));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    else if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
    else if (kind == QLatin1String("utf-16"))
        writeFile(file, QByteArray("\xFF\xFE[\0G\0]\0\n\0", 10));
    else if (kind == QLatin1String("utf-32"))
        writeFile(file, QByteArray("\0\0\xFE\xFF\0\0\0[", 8));
    else
        writeFile(file, "[General]\n" + QByteArray(SettingsFile::MaxSize, ';'));
    const bool regular
        = kind != QLatin1String("folder") && kind != QLatin1String("fifo") && kind != QLatin1String("zero");
    const QByteArray before = regular ? readFile(file) : QByteArray();

    QCOMPARE(resultOf([] {
                 ForecastSettings::Read();
                 return QString();
             }),
             QStringLiteral("The settings file %1 cannot be read: %2").arg(file, reason));
    // Storing a key reads the file first, and leaves it as it was.
    QVERIFY(resultOf([] {
                ForecastSettings::StoreApiKey(key);
                return QString();
            }).endsWith(reason));
    if (!before.isEmpty())
        QCOMPARE(readFile(file), before);
}

void SettingsTest::storeNeverOutgrowsTheReader_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("reason");
    // A file without a key, with `room` bytes left below the limit; the key line takes 48.
    const int keyLine = int(QByteArrayLiteral("ForecastApiKey=").size()) + 32 + 1;
    QTest::newRow("grows to exactly 64 KiB") << keyLine << "";
    QTest::newRow("would grow one byte past 64 KiB")
        << keyLine - 1 << "The key cannot be saved in %1: the file would grow larger than 64 KiB";
}

void SettingsTest::storeNeverOutgrowsTheReader()
{
    QFETCH(int, room);
    QFETCH(QString, reason);
    const QString file = ForecastSettings::FileName();
    const QByteArray head = "[General]\n; ";
    const QByteArray before = head + QByteArray(SettingsFile::MaxSize - room - head.size() - 1, 'x') + '\n';
    writeFile(file, before);
    QCOMPARE(resultOf([] {
                 ForecastSettings::StoreApiKey(key);
                 return QString();
             }),
             reason.arg(file));
    if (reason.isEmpty()) {
        QCOMPARE(QFileInfo(file).size(), SettingsFile::MaxSize);
        QCOMPARE(ForecastSettings::Read().ForecastApiKey, key);
    } else {
        QCOMPARE(readFile(file), before);
    }
}

void SettingsTest::valueThatWouldNotReadBackIsRefused_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    const QString lineEnd = QStringLiteral("the value holds a line end");
    const QString other = QStringLiteral("it reads back another value");
    QTest::newRow("a line feed, which would add a group") << "a\n[Other]" << lineEnd;
    QTest::newRow("a carriage return, which would add a setting") << "a\rForecastHost=elsewhere" << lineEnd;
    QTest::newRow("CR LF at the end") << "abc\r\n" << lineEnd;
    QTest::newRow("a leading blank") << " abc" << other;
    QTest::newRow("a trailing tab") << "abc\t" << other;
    QTest::newRow("wholly in double quotes") << "\"abc\"" << other;
}

void SettingsTest::valueThatWouldNotReadBackIsRefused()
{
    // Refused before anything is written: the file stays as it was, byte for byte, and nothing
    // but the lock file is left beside it.
    QFETCH(QString, value);
    QFETCH(QString, reason);
    const QString file = ForecastSettings::FileName();
    const QByteArray before = "[General]\r\nTimeoutSeconds=20\r\n";
    writeFile(file, before);
    const SettingsFile::StoreResult result = SettingsFile::Store(file, QStringLiteral("Note"), value);
    QVERIFY(!result.stored);
    QCOMPARE(result.reason, reason);
    QCOMPARE(readFile(file), before);
    for (const QString &left : filesIn(QFileInfo(file).path()))
        QVERIFY2(storedFiles.contains(left), qPrintable(left));
    QCOMPARE(SettingsFile::Read(file).Value(QStringLiteral("Note")), std::nullopt);
}

void SettingsTest::programsStoringAtOnceLoseNothing_data()
{
    QTest::addColumn<int>("writers");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<bool>("throughLinks");
    QTest::newRow("8 programs, 200 rounds each") << 8 << 200 << false;
    QTest::newRow("2 programs, through two folders linked to one file") << 2 << 150 << true;
}

void SettingsTest::programsStoringAtOnceLoseNothing()
{
    // Programs store settings of their own into one file at the same time, round after round:
    // every setting each stored is in the file at the end, and none was refused, though the
    // lock is taken in turns thousands of times. With `throughLinks` each reaches the file
    // through a settings folder of its own, whose velmora2.conf links to it.
    QFETCH(int, writers);
    QFETCH(int, rounds);
    QFETCH(bool, throughLinks);
    const QString file = ForecastSettings::FileName();
    writeFile(file, "[General]\nTimeoutSeconds=20\n");
    std::vector<pid_t> children;
    for (int writer = 0; writer < writers; ++writer) {
        QString path = file;
        if (throughLinks) {
            path = config_.filePath(QStringLiteral("folder%1/velmora2.conf").arg(writer));
            QDir().mkpath(QFileInfo(path).path());
            QFile::remove(path);
            QVERIFY(QFile::link(file, path));
        }
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int refused = 0;
            for (int round = 0; round < rounds; ++round) {
                const QString name = QStringLiteral("W%1R%2").arg(writer).arg(round);
                refused += !SettingsFile::Store(path, name, QString::number(round)).stored;
            }
            ::_exit(refused == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    int refusing = 0;
    for (const pid_t child : children) {
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        refusing += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    QCOMPARE(refusing, 0);
    const SettingsFile settings = SettingsFile::Read(file);
    int lost = 0;
    for (int writer = 0; writer < writers; ++writer) {
        for (int round = 0; round < rounds; ++round)
            lost += settings.Value(QStringLiteral("W%1R%2").arg(writer).arg(round)) != QString::number(round);
    }
    QCOMPARE(lost, 0);
    QCOMPARE(settings.Value(QStringLiteral("TimeoutSeconds")), QStringLiteral("20"));
    QCOMPARE(filesIn(QFileInfo(file).path()), storedFiles);
}

void SettingsTest::lockHeldTooLongIsSaid()
{
    // Another program holds the lock and does not go on: the store waits for it, then says
    // so, and the file is as it was.
    const QString file = ForecastSettings::FileName();
    writeFile(file, "[General]\n");
    StoppedLockHolder holder(file);
    QElapsedTimer waited;
    waited.start();
    const QString said = resultOf([] {
        ForecastSettings::StoreApiKey(key);
        return QString();
    });
    const qint64 elapsed = waited.elapsed();
    QCOMPARE(
        said,
        QStringLiteral("The key cannot be saved in %1: another program kept it locked for over 5 seconds").arg(file));
    QVERIFY2(elapsed >= SettingsFile::LockWaitMilliseconds, qPrintable(QString::number(elapsed)));
    QCOMPARE(readFile(file), QByteArray("[General]\n"));
    // The wait given up on lets the lock go as soon as it has it: once the holder has ended,
    // the next store goes through.
    holder.End();
    QVERIFY(SettingsFile::Store(file, QStringLiteral("Note"), QStringLiteral("after")).stored);
}

void SettingsTest::linkedFilesShareOneLock()
{
    // Two settings folders whose velmora2.conf link to one file (a dotfile manager, a shared
    // home): one lock file, beside the file itself.
    const QString real = config_.filePath(QStringLiteral("dotfiles/velmora2.conf"));
    writeFile(real, "[General]\n");
    const QString first = config_.filePath(QStringLiteral("a/velmora2.conf"));
    const QString second = config_.filePath(QStringLiteral("b/velmora2.conf"));
    for (const QString &link : {first, second}) {
        QDir().mkpath(QFileInfo(link).path());
        QVERIFY(QFile::link(real, link));
    }
    QCOMPARE(SettingsFile::LockFileName(first), real + QStringLiteral(".lock"));
    QCOMPARE(SettingsFile::LockFileName(second), real + QStringLiteral(".lock"));
    // Held through the one, it is held for the other.
    StoppedLockHolder holder(first);
    QCOMPARE(SettingsFile::Store(second, QStringLiteral("Note"), QStringLiteral("x")).reason,
             QStringLiteral("another program kept it locked for over 5 seconds"));
}

void SettingsTest::folderWritableButNotReadable()
{
    // A folder that its owner may enter and write but not list (0300) takes the lock file and
    // the new file all the same. Root may list any folder, so as root the store runs as nobody.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString folder = base.filePath(QStringLiteral("home/velmora2"));
    const QString file = folder + QStringLiteral("/velmora2.conf");
    QVERIFY(QDir().mkpath(folder));
    const bool root = ::geteuid() == 0;
    const passwd *nobody = ::getpwnam("nobody");
    if (root) {
        QVERIFY(nobody);
        QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0711), 0);
        for (const QString &path : {base.filePath(QStringLiteral("home")), folder})
            QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0300), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (root && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
            ::_exit(2);
        // Not readable indeed, for whoever stores.
        if (::opendir(QFile::encodeName(folder).constData()) != nullptr)
            ::_exit(3);
        ::_exit(SettingsFile::Store(file, QStringLiteral("ForecastApiKey"), key).stored ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    QCOMPARE(SettingsFile::Read(file).Value(QStringLiteral("ForecastApiKey")), key);
    QCOMPARE(filesIn(folder), storedFiles);
}

void SettingsTest::storesWhereLocksFail()
{
    // Run under tests/lock_shim.c only (the tests settings_nfs_locks and settings_no_locks).
    const QByteArray calls = lockCalls();
    if (calls.isEmpty())
        QSKIP("the lock calls are the kernel's own here; see the tests settings_*_locks");
    // The shim is in place: a lock on a descriptor open for reading only fails as on NFS (the
    // folder lock of earlier releases), or no lock can be had at all.
    const QString file = ForecastSettings::FileName();
    writeFile(file, "[General]\n");
    const int readOnly = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    QVERIFY(readOnly >= 0);
    const int locked = ::flock(readOnly, LOCK_EX | LOCK_NB);
    const int error = errno;
    ::close(readOnly);
    QCOMPARE(locked, -1);
    QCOMPARE(error, calls == "nfs" ? EBADF : ENOLCK);
    // Where nothing locks, the store holds a lock file that only one program can make
    // instead, and removes it after.
    ForecastSettings::StoreApiKey(key);
    QCOMPARE(ForecastSettings::Read().ForecastApiKey, key);
    QCOMPARE(filesIn(QFileInfo(file).path()), storedFiles);
}

void SettingsTest::waitsGivenUpLeaveNothing()
{
    // Behind a holder that does not go on, every wait given up ends all it started: no thread
    // and no descriptor is left once it has returned (the task ends within its pause).
    const QString file = ForecastSettings::FileName();
    writeFile(file, "[General]\n");
    StoppedLockHolder holder(file);
    const int threads = countIn("task");
    const int descriptors = countIn("fd");
    int stopped = 0;
    QLoggingCategory::setFilterRules(QStringLiteral("velmora2.settings.warning=false"));
    for (int wait = 0; wait < 300; ++wait) {
        try {
            (void)SettingsFile::Store(file, QStringLiteral("Note"), QStringLiteral("x"), stopSoon);
        } catch (const EAbort &) {
            ++stopped;
        }
    }
    QLoggingCategory::setFilterRules({});
    QCOMPARE(stopped, 300);
    QTRY_COMPARE_WITH_TIMEOUT(countIn("task"), threads, 10000);
    QCOMPARE(countIn("fd"), descriptors);
    QCOMPARE(readFile(file), QByteArray("[General]\n"));
}

void SettingsTest::lockFileThatCannotBeOpened()
{
    // A lock file the program cannot open for writing (here a folder of that name, which stops
    // root too) is as a home without locks: the setting is stored, and the log says why
    // without a lock.
    const QString file = ForecastSettings::FileName();
    writeFile(file, "[General]\n");
    QVERIFY(QDir().mkdir(SettingsFile::LockFileName(file)));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("without a lock: .the lock file .*velmora2\\.conf\\.lock "
                                                           "cannot be opened: Is a directory")));
    ForecastSettings::StoreApiKey(key);
    QCOMPARE(ForecastSettings::Read().ForecastApiKey, key);
    QVERIFY(QDir().rmdir(SettingsFile::LockFileName(file)));
}

void SettingsTest::taskThatCannotStartIsSaid()
{
    // Where no thread can start (the user's process limit), the store says so and why.
    if (lockCalls().isEmpty())
        QSKIP("threads start here; see the tests settings_*_locks");
    const QString file = ForecastSettings::FileName();
    writeFile(file, "[General]\n");
    qputenv("VELMORA2_THREADS", "refused");
    const QString said = resultOf([] {
        ForecastSettings::StoreApiKey(key);
        return QString();
    });
    qunsetenv("VELMORA2_THREADS");
    QCOMPARE(said,
             QCoreApplication::applicationName()
                 + QStringLiteral(" cannot start a task: Resource temporarily unavailable"));
    QCOMPARE(readFile(file), QByteArray("[General]\n"));
}

void SettingsTest::locklessHomeKeepsCheckedValues()
{
    // Four programs store at once where nothing locks: a store may be refused (another's came
    // between its write and its check), but every store that said it was stored is in the file.
    if (lockCalls() != "none")
        QSKIP("locks work here; see the test settings_no_locks");
    const QString file = ForecastSettings::FileName();
    writeFile(file, "[General]\n");
    constexpr int writers = 4;
    constexpr int rounds = 100;
    QTemporaryDir reports;
    std::vector<pid_t> children;
    for (int writer = 0; writer < writers; ++writer) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            QByteArray stored;
            for (int round = 0; round < rounds; ++round) {
                const QString name = QStringLiteral("W%1").arg(writer);
                if (SettingsFile::Store(file, name, QString::number(round)).stored)
                    stored += QByteArray::number(round) + '\n';
            }
            writeFile(reports.filePath(QString::number(writer)), stored);
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children)
        QCOMPARE(::waitpid(child, nullptr, 0), child);
    const SettingsFile settings = SettingsFile::Read(file);
    for (int writer = 0; writer < writers; ++writer) {
        // Each writer stores one setting of its own, round after round: the last round it was
        // told was stored is the value the file holds.
        const QList<QByteArray> stored = readFile(reports.filePath(QString::number(writer))).split('\n');
        if (stored.size() > 1)
            QCOMPARE(settings.Value(QStringLiteral("W%1").arg(writer)), QString::fromLatin1(stored[stored.size() - 2]));
    }
}

namespace {
// The user's folders, each with its variable and its place under the home folder.
const struct
{
    const char *row;
    const char *variable;
    const char *underHome;
    QString (*folder)();
} userFolders[] = {
    {"settings", "XDG_CONFIG_HOME", ".config", &UserConfigFolder},
    {"state", "XDG_STATE_HOME", ".local/state", &UserStateFolder},
    {"cache", "XDG_CACHE_HOME", ".cache", &UserCacheFolder},
};
} // namespace

void SettingsTest::relativeFoldersIgnored_data()
{
    QTest::addColumn<int>("which");
    for (int which = 0; which < int(std::size(userFolders)); ++which)
        QTest::newRow(userFolders[which].row) << which;
}

void SettingsTest::relativeFoldersIgnored()
{
    // The XDG rules: a relative XDG_CONFIG_HOME (or its like) is ignored, and so is a relative
    // HOME (the home folder then comes from the user database); an absolute one counts.
    QFETCH(int, which);
    const auto &[row, variable, underHome, folder] = userFolders[which];
    const QByteArray before = qgetenv(variable), home = qgetenv("HOME");
    qputenv(variable, "relative/folder");
    qputenv("HOME", "/home/someone");
    const QString fromHome = folder();
    qputenv("HOME", "relative/home");
    const QString fromDatabase = folder();
    qputenv(variable, config_.path().toLocal8Bit());
    const QString absolute = folder();
    qputenv(variable, before);
    qputenv("HOME", home);
    QCOMPARE(fromHome, QStringLiteral("/home/someone/") + QLatin1String(underHome));
    QCOMPARE(fromDatabase, QFile::decodeName(::getpwuid(::getuid())->pw_dir) + u'/' + QLatin1String(underHome));
    QCOMPARE(absolute, config_.path());
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
