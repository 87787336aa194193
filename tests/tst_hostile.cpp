// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// Answers, settings and files as an attacker would make them: what reaches a box is plain,
// short and without the key, and nothing is written or read where it should not be.

#include "forecast_fixture.h"

#include <QProcess>
#include <QRegularExpression>

#include <atomic>
#include <thread>

namespace {
// The tests below cut this key by position, up to character 28, and change its case, so they count
// on 32 characters with letters in lower case.
const QString key = ForecastFixture::apiKey;

// The key percent-encoded, and split by a zero-width space and a blank.
QString percentEncoded(const QString &text)
{
    // Encodes every character, also the letters and digits that a URL encoder would leave as they
    // are. "%%1" keeps its first percent sign and fills in two hexadecimal digits after it: "a",
    // 0x61, becomes "%61", so 32 characters become 96.
    QString encoded;
    for (const QChar c : text)
        encoded += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QChar(u'0')).toUpper();
    return encoded;
}

QString split(const QString &text)
{
    // A text of 32 characters falls into pieces of 10, 10 and 12, so a plain search for the whole
    // key no longer finds it.
    return text.left(10) + QChar(0x200B) + text.mid(10, 10) + u' ' + text.mid(20);
}

QByteArray jsonError(int code, const QString &message)
{
    // The message goes in as it stands, so quotes in it must already carry their JSON backslashes.
    // It is filled in after the code: a percent sign with a digit in the message is then not taken
    // for a placeholder.
    return QStringLiteral(R"({"cod":%1,"message":"%2"})").arg(code).arg(message).toUtf8();
}

QByteArray xmlError(const QString &escapedMessage)
{
    // Text that holds < or & must come in as entities, or the document itself would be broken. The
    // code 401 stands in the body alone; the rows below serve it with HTTP 200, so the program has
    // to find the error in the document.
    return QStringLiteral("<ClientError><cod>401</cod><message>%1</message></ClientError>")
        .arg(escapedMessage)
        .toUtf8();
}
} // namespace

// Puts hostile input in front of the whole program and looks at what comes out. Each test makes
// its own ForecastFixture and prepares the service or the settings file first; most then ask for a
// forecast with Ask() and judge the message boxes, the requests that arrived and the texts of
// Form2. Qt Test runs a slot ending in _data before the slot it is named after, which then runs
// once for each row.
class HostileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void settingsFileIsAFolder();
    void temporaryFileReplacedDuringDownload();
    void selfSignedCertificateRefused();
    void plainHttpNamedForALocalStandIn();
    void onlyLiteralLoopbackIsPlain_data();
    void onlyLiteralLoopbackIsPlain();
    void serviceTextsMaskedAndCut_data();
    void serviceTextsMaskedAndCut();
};

void HostileTest::answers_data()
{
    // The names and types must agree with the QFETCH lines of answers(), and the rows stream their
    // values in this order. A plain literal streamed into a row is stored as a QString.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("shown");
    // Held as int because the column is int: a value of the enum's own type would not match the
    // column, and Qt Test stops on such a row.
    const int warning = QMessageBox::Warning;
    const int critical = QMessageBox::Critical;
    // The backslashes are part of this raw string. They are JSON escapes, gone once the body is
    // parsed, so the expected text has ordinary quotes.
    const QString img = QStringLiteral(R"(<img src=\"/dev/zero\">)");
    QTest::newRow("HTML in a JSON message")
        << 500 << jsonError(500, img) << warning << R"(500 Internal Server Error: <img src="/dev/zero">)";
    // Parsing turns the entities into real tags once. The box must then hold those tags as
    // letters, neither dropped nor escaped a second time.
    QTest::newRow("HTML in an XML error document")
        << 200 << xmlError(QStringLiteral("&lt;b&gt;Update&lt;/b&gt; &lt;a href='file:///etc'&gt;here&lt;/a&gt;"))
        << critical << "The forecast service answered: <b>Update</b> <a href='file:///etc'>here</a>";
    // The ellipsis right after the 500th x proves where the cut falls. With the 27 characters in
    // front this makes 528, well under the limit of 1200 in answers().
    QTest::newRow("4 MiB message") << 500 << jsonError(500, QString(4'000'000, u'x')) << warning
                                   << "500 Internal Server Error: " + QString(500, u'x') + u'…';
    QTest::newRow("key echoed, HTTP 200") << 200 << xmlError("Invalid API key " + key) << critical
                                          << "The forecast service answered: Invalid API key ********";
    QTest::newRow("key echoed in capitals") << 200 << xmlError("Invalid API key " + key.toUpper()) << critical
                                            << "The forecast service answered: Invalid API key ********";
    // The 96 characters of the encoded key give the same eight asterisks as the 32 of the plain
    // one, so the mask does not tell how the key was written.
    QTest::newRow("key echoed percent-encoded") << 200 << xmlError("Invalid API key " + percentEncoded(key)) << critical
                                                << "The forecast service answered: Invalid API key ********";
    QTest::newRow("key echoed split by invisible characters")
        << 200 << xmlError("Invalid API key " + split(key)) << critical
        << "The forecast service answered: Invalid API key ********";
    // Pieces of 8, 8, 8, 4 and 4 characters. By their Unicode category these separators are a mark
    // and three letters, not blanks or format characters, so a filter on those two categories
    // would let the key through.
    QTest::newRow("key echoed split by default-ignorable characters")
        << 200
        << xmlError(key.left(8) + QChar(0x034F) + key.mid(8, 8) + QChar(0x3164) + key.mid(16, 8) + QChar(0x115F)
                    + key.mid(24, 4) + QChar(0xFFA0) + key.mid(28))
        << critical << "The forecast service answered: ********";
    // Capitals and splitting together, and by way of a JSON body, so masking may not depend on the
    // XML path or on one disguise at a time.
    QTest::newRow("key echoed split, HTTP 429") << 429 << jsonError(429, "Slow down, " + split(key.toUpper()))
                                                << warning << "429 Too Many Requests: Slow down, ********";
    // The declared encoding is UTF-16; the end tag on line 3 does not match.
    QByteArray utf16("\xFF\xFE");
    const QString broken = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<weatherdata>\n  "
                                          "<location>Zürich</locatoin>\n</weatherdata>");
    // The length is given in bytes, two for each UTF-16 unit, because the zero bytes inside would
    // end a plain C string. utf16() uses the machine's byte order, which the mark FF FE announces
    // on a little-endian machine.
    utf16.append(reinterpret_cast<const char *>(broken.utf16()), broken.size() * 2);
    QTest::newRow("broken UTF-16 document")
        << 200 << utf16 << critical << "Start-end tags mismatch at line 3, column 21";
}

void HostileTest::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, icon);
    QFETCH(QString, shown);
    ForecastFixture fixture;
    fixture.service.ServeDocument(body, status);
    fixture.Ask(QStringLiteral("Utrecht"));

    const QStringList texts = fixture.Boxes(QMessageBox::Icon(icon));
    // Boxes() picks by icon, so a box with the wrong icon also ends here, with the texts of all
    // boxes in the failure message. The check must come before front(), which needs a list that is
    // not empty.
    QVERIFY2(!texts.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    // The box may say more around the expected text, hence contains(). A failure prints at most
    // 1000 characters, as an uncut text could be 4 million long.
    QVERIFY2(texts.front().contains(shown), qPrintable(texts.front().left(1000)));
    // Goes through all the boxes, whatever their icon, since a key or a long text in a second box
    // would be just as wrong.
    for (const MessageBoxContent &box : fixture.boxes.boxes) {
        QVERIFY2(box.text.size() < 1200, qPrintable(box.text.left(100)));
        // Eight characters are enough to catch a key that was masked in part: split() leaves the
        // first 10 together, and the row with the ignorable characters the first 8. Case is
        // ignored for the rows in capitals.
        QVERIFY(!box.text.contains(key.left(8), Qt::CaseInsensitive));
        QVERIFY(!box.text.contains(percentEncoded(key.left(4))));
    }
    // Every row is an error, also those served with HTTP 200, so the forecast window may not
    // appear.
    QVERIFY(Form2->isHidden());
}

void HostileTest::settingsFileIsAFolder()
{
    ForecastFixture fixture;
    const QString file = ForecastSettings::FileName();
    // The fixture has already made a settings file; it has to go first, because mkpath() cannot
    // make a folder under a name that a file holds.
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkpath(file));
    fixture.Ask(QStringLiteral("Utrecht"));
    // Comparing the whole list also proves that this is the one critical box.
    QCOMPARE(fixture.Boxes(QMessageBox::Critical),
             QStringList {QStringLiteral("The settings file %1 cannot be read: Is a directory.").arg(file)});
    // The settings are read before anything is asked of the service, so a failure there leads to
    // no request.
    QVERIFY(fixture.service.Requests().isEmpty());
}

void HostileTest::temporaryFileReplacedDuringDownload()
{
    ForecastFixture fixture;
    // Without a delay the temporary file could be gone before the thread below has seen it.
    fixture.service.SetBehaviour(ForecastStandIn::Behaviour::Delayed);
    const QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    // The file must exist and be empty: a write that follows the link would then show as content.
    // The unnamed QFile closes it again at the end of this statement.
    QVERIFY(QFile(victim).open(QIODevice::WriteOnly));
    // As soon as the temporary file appears, put a symbolic link to the victim in its place.
    std::atomic<bool> replaced = false;
    // The thread uses the locals by reference and must be joined before they go. No QVERIFY may
    // stand between here and join(): a failing one returns from the test, and destroying a thread
    // that is not joined ends the program.
    std::thread attacker([&] {
        // At a millisecond or more for each try this looks for at least two seconds, then gives
        // up, so join() cannot wait forever when no file appears.
        for (int tries = 0; tries < 2000 && !replaced; ++tries) {
            const QStringList files = fixture.TempFiles();
            if (!files.isEmpty()) {
                const QString name = fixture.temp.filePath(files.front());
                // The old file is removed first because link() does not replace an existing name.
                // The flag is set when both steps succeed, and that also ends the loop.
                replaced = QFile::remove(name) && QFile::link(victim, name);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    fixture.Ask(QStringLiteral("Utrecht"));
    attacker.join();
    // Without this check the test would also pass when the swap had not happened at all.
    QVERIFY(replaced);
    QCOMPARE(readFile(victim), QByteArray());
    // The swap may not disturb the download either: the forecast still appears, without a message.
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    QCOMPARE(Form2->Caption(), QStringLiteral("Het Weer in Utrecht (demo)"));
}

void HostileTest::selfSignedCertificateRefused()
{
    const QTemporaryDir folder;
    const QString certificate = folder.filePath(QStringLiteral("cert.pem"));
    const QString privateKey = folder.filePath(QStringLiteral("key.pem"));
    // execute() waits and returns the exit code, or a negative number when openssl cannot be
    // started, so the test fails on a machine without it. With -nodes the private key has no
    // passphrase that the server would ask for.
    QCOMPARE(QProcess::execute(QStringLiteral("openssl"),
                               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-days", "1",
                                "-keyout", privateKey, "-out", certificate}),
             0);
    QProcess server;
    // Port 0 lets the system choose a free port, so runs side by side do not collide. The server
    // prints the chosen port on its ACCEPT line.
    server.start(QStringLiteral("openssl"),
                 {"s_server", "-accept", "127.0.0.1:0", "-cert", certificate, "-key", privateKey, "-www"});
    QString output;
    // The macro evaluates this expression again and again, for up to 10 seconds. Each time it adds
    // what has arrived since, so a line that comes in pieces is still found whole.
    QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromLatin1(server.readAllStandardOutput())).contains("ACCEPT"), 10000);
    const QString port = QRegularExpression(QStringLiteral("ACCEPT 127.0.0.1:(\\d+)")).match(output).captured(1);

    ForecastFixture fixture;
    // The scheme must be written out here: a loopback address without one gets plain HTTP, and no
    // certificate would be looked at.
    fixture.WriteSettings(QStringLiteral("https://127.0.0.1:") + port, key);
    fixture.Ask(QStringLiteral("Utrecht"));
    const QStringList warnings = fixture.Boxes(QMessageBox::Warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.front().contains(QLatin1String("certificate")), qPrintable(warnings.front()));
    QCOMPARE(fixture.Boxes(QMessageBox::Critical).size(), 1);
    // The server does not stop by itself. Waiting for its end keeps the QProcess from being
    // destroyed while it still runs.
    server.kill();
    server.waitForFinished();
}

void HostileTest::plainHttpNamedForALocalStandIn()
{
    ForecastFixture fixture;
    for (const QString &host : {"http://" + fixture.service.Host(), fixture.service.Host(),
                                "http://localhost:" + fixture.service.Host().section(u':', 1)}) {
        fixture.WriteSettings(host, key);
        QCOMPARE(ForecastSettings::Read().ServiceAddress.left(7), QStringLiteral("http://"));
        fixture.Ask(QStringLiteral("Utrecht"));
    }
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    // One request for each way of naming the service, so all three reached it and not merely gave
    // the right address.
    QCOMPARE(fixture.service.Requests().size(), 3);
    // From here on the settings are read but nothing is asked, so no request leaves the machine. A
    // host from outside gets https when no scheme is given.
    fixture.WriteSettings(QStringLiteral("api.openweathermap.org"), key);
    QCOMPARE(ForecastSettings::Read().ServiceAddress, QStringLiteral("https://api.openweathermap.org"));
    // A scheme typed in capitals comes back in small letters, and the IPv6 loopback address may
    // keep plain HTTP.
    fixture.WriteSettings(QStringLiteral("HTTP://[::1]:8080"), key);
    QCOMPARE(ForecastSettings::Read().ServiceAddress, QStringLiteral("http://[::1]:8080"));
}

void HostileTest::onlyLiteralLoopbackIsPlain_data()
{
    // None of the hosts has a scheme, so the program must choose one: http for the first four
    // rows, https for the rest.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address");
    QTest::newRow("127.0.0.1") << "127.0.0.1:8080"
                               << "http://127.0.0.1:8080";
    QTest::newRow("127.255.255.254") << "127.255.255.254"
                                     << "http://127.255.255.254";
    // The name is recognised whatever its case, but goes into the address as it was typed.
    QTest::newRow("localhost") << "LocalHost:8080"
                               << "http://LocalHost:8080";
    QTest::newRow("[::1]") << "[::1]:8080"
                           << "http://[::1]:8080";
    // Many systems read 127.1 as 127.0.0.1. It is not written as four numbers, though, so it gets
    // https like any name.
    QTest::newRow("short form 127.1") << "127.1"
                                      << "https://127.1";
    QTest::newRow("number above 255") << "127.300.1.1:8080"
                                      << "https://127.300.1.1:8080";
    QTest::newRow("leading zero") << "127.0.0.01"
                                  << "https://127.0.0.01";
    QTest::newRow("five numbers") << "127.0.0.1.5"
                                  << "https://127.0.0.1.5";
    // A check of the first characters alone would take this name for the loopback address and send
    // the key in plain text to another machine.
    QTest::newRow("a name that begins like one") << "127.0.0.1.example.org"
                                                 << "https://127.0.0.1.example.org";
    QTest::newRow("localhost as a subdomain") << "localhost.example.org"
                                              << "https://localhost.example.org";
}

void HostileTest::onlyLiteralLoopbackIsPlain()
{
    QFETCH(QString, host);
    QFETCH(QString, address);
    ForecastFixture fixture;
    fixture.WriteSettings(host, key);
    QCOMPARE(ForecastSettings::Read().ServiceAddress, address);
}

void HostileTest::serviceTextsMaskedAndCut_data()
{
    // A text of the answer (its first occurrence in the fixture) replaced by an outside text;
    // where it shows, and what it shows there.
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("outside");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("shown");
    // 3 << 20 is 3,145,728 characters, each one byte in UTF-8.
    const QString long3MiB(3 << 20, u'x');
    const QString cut = QString(500, u'x') + u'…';
    // The window adds this unit after the cut, so it still follows the ellipsis of a text that was
    // too long.
    const QString degrees = QStringLiteral("\u00A4 C");
    QTest::newRow("place name that echoes the key") << QByteArray("Utrecht") << "Utrecht " + split(key) << "caption"
                                                    << "Het Weer in Utrecht ********";
    QTest::newRow("3 MiB place name") << QByteArray("Utrecht") << long3MiB << "caption"
                                      << "Het Weer in " + cut;
    QTest::newRow("condition that echoes the key")
        << QByteArray("lichte regen") << "regen " + split(key.toUpper()) << "condition"
        << "regen ********";
    // Shows the order of the steps: masked first, then cut, as 8 asterisks and 492 x make 500. Cut
    // first, the key would use up 32 of the 500 and leave 468 x behind the mask.
    QTest::newRow("3 MiB condition that echoes the key") << QByteArray("lichte regen") << key + long3MiB << "condition"
                                                         << QStringLiteral("********") + QString(492, u'x') + u'…';
    QTest::newRow("lowest temperature that echoes the key") << QByteArray("12.43") << key << "lowest"
                                                            << "********" + degrees;
    QTest::newRow("3 MiB highest temperature") << QByteArray("18.3") << long3MiB << "highest" << cut + degrees;
    QTest::newRow("3 MiB wind") << QByteArray("3.61") << long3MiB << "wind" << cut + QStringLiteral(" mps");
}

void HostileTest::serviceTextsMaskedAndCut()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, outside);
    QFETCH(QString, where);
    QFETCH(QString, shown);
    ForecastFixture fixture;
    QByteArray forecast = readFile(testData(QStringLiteral("forecast_full.xml")));
    // A row must name a text that the file really holds, as indexOf() gives -1 otherwise. The
    // outside texts have no < or &, so they can go into the XML without escaping.
    forecast.replace(forecast.indexOf(original), original.size(), outside.toUtf8());
    fixture.service.ServeDocument(forecast, 200);
    fixture.Ask(QStringLiteral("Utrecht"));
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    // All five texts are read for each row and the row picks one by name. A name that is not in
    // the map gives an empty text, which fails the comparison.
    const QMap<QString, QString> texts {{QStringLiteral("caption"), Form2->Caption()},
                                        {QStringLiteral("condition"), Form2->lblwConDay1->Caption()},
                                        {QStringLiteral("lowest"), Form2->lblwMinTempDay1->Caption()},
                                        {QStringLiteral("highest"), Form2->lblwMaxTempDay1->Caption()},
                                        {QStringLiteral("wind"), Form2->lblwWindDay1->Caption()}};
    QCOMPARE(texts.value(where), shown);
    // What a screen reader reads of the window: masked and cut as well.
    QStringList spoken {Form2->SpokenContent()};
    for (QWidget *label : Form2->findChildren<QLabel *>())
        spoken << label->accessibleName();
    for (const QString &text : spoken) {
        QCOMPARE(MaskKey(text, key), text); // nothing left to mask
        // Looser than the 500 of a single text, since the spoken content joins several. A failure
        // prints the size and not the text, which could be megabytes.
        QVERIFY2(text.size() < 5000, qPrintable(QString::number(text.size())));
    }
}

VELMORA2_TEST_MAIN(HostileTest)
#include "tst_hostile.moc"
