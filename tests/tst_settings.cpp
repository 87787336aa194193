// The settings file: one grammar for reading and for storing the key, exactly one file read,
// links, permissions, and files that are not settings files at all.

#include "core_test_support.h"
#include "forecast_service.h"
#include "platform/exception.h"
#include "platform/settings_file.h"

#include <QDir>
#include <QElapsedTimer>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");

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
    void twoProgramsStoringAtOnceLoseNothing();
    void lockHeldTooLongIsSaid();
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
    QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList {QStringLiteral("velmora2.conf")});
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

void SettingsTest::twoProgramsStoringAtOnceLoseNothing()
{
    // Two processes store settings of their own into one file at the same time, round after
    // round: every setting each stored is in the file at the end, and no store failed.
    const QString file = ForecastSettings::FileName();
    writeFile(file, "[General]\nTimeoutSeconds=20\n");
    constexpr int rounds = 150;
    std::vector<pid_t> children;
    for (const char program : {'A', 'B'}) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int failed = 0;
            for (int round = 0; round < rounds; ++round) {
                const QString name = QStringLiteral("%1%2").arg(QLatin1Char(program)).arg(round);
                failed += !SettingsFile::Store(file, name, QString::number(round)).isEmpty();
            }
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "a store failed");
    }
    const SettingsFile settings = SettingsFile::Read(file);
    int lost = 0;
    for (const char program : {'A', 'B'}) {
        for (int round = 0; round < rounds; ++round)
            lost += settings.Value(QStringLiteral("%1%2").arg(QLatin1Char(program)).arg(round))
                != QString::number(round);
    }
    QCOMPARE(lost, 0);
    QCOMPARE(settings.Value(QStringLiteral("TimeoutSeconds")), QStringLiteral("20"));
    QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("velmora2.conf")});
}

void SettingsTest::lockHeldTooLongIsSaid()
{
    // Another program holds the folder's lock: the store waits for it, then says so, and the
    // file is as it was.
    const QString file = ForecastSettings::FileName();
    writeFile(file, "[General]\n");
    const int folder = ::open(QFile::encodeName(QFileInfo(file).path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(folder >= 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::flock(folder, LOCK_EX);
        ::sleep(30);
        ::_exit(0);
    }
    ::close(folder);
    QTest::qWait(200);
    QElapsedTimer waited;
    waited.start();
    const QString said = resultOf([] {
        ForecastSettings::StoreApiKey(key);
        return QString();
    });
    const qint64 elapsed = waited.elapsed();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    QCOMPARE(
        said,
        QStringLiteral("The key cannot be saved in %1: another program kept it locked for over 5 seconds").arg(file));
    QVERIFY2(elapsed >= SettingsFile::LockWaitMilliseconds, qPrintable(QString::number(elapsed)));
    QCOMPARE(readFile(file), QByteArray("[General]\n"));
}

void SettingsTest::relativeFoldersIgnored()
{
    // The XDG rules: a relative XDG_CONFIG_HOME is ignored, and so is a relative HOME (the home
    // folder then comes from the user database).
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME"), home = qgetenv("HOME");
    qputenv("XDG_CONFIG_HOME", "relative/config");
    qputenv("HOME", "/home/someone");
    const QString fromHome = UserConfigFolder();
    qputenv("HOME", "relative/home");
    const QString fromDatabase = UserConfigFolder();
    qputenv("XDG_CONFIG_HOME", configHome);
    qputenv("HOME", home);
    QCOMPARE(fromHome, QStringLiteral("/home/someone/.config"));
    QCOMPARE(fromDatabase, QFile::decodeName(::getpwuid(::getuid())->pw_dir) + QStringLiteral("/.config"));
    QCOMPARE(UserConfigFolder(), config_.path());
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
