// The settings file: one grammar for reading and for storing the key, exactly one file read,
// links, permissions, and files that are not settings files at all.

#include "forecast_service.h"
#include "platform/exception.h"
#include "platform/settings_file.h"
#include "test_support.h"

#include <QDir>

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
    else
        writeFile(file, "[General]\n" + QByteArray(SettingsFile::MaxSize, ';'));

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
}

VELMORA2_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
