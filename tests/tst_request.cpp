// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The forecast request: the URL the service receives, the download into a temporary file, and
// every failure as the user sees it.

#include "forecast_fixture.h"
#include "transfer_failure.h"

#include <QRegularExpression>

#include <curl/curl.h>

namespace {
// The five parameters that follow the place in a daily request, in the order in which they are
// sent. Together with q they make the six that placeReachesServiceAsTyped counts.
const QString queryTail = QStringLiteral("&mode=xml&units=metric&cnt=3&lang=nl&APPID=") + ForecastFixture::apiKey;
// A loopback address on which nothing listens.
const QString nobodyListens = QStringLiteral("127.0.0.1:1");
} // namespace

// Most of these tests click through a fixture and compare three traces of the click: the requests
// the service recorded, the boxes shown and the files left in the temporary folder. failureTexts
// and transferFailures call the translating functions directly with made-up results, which covers
// cases such as a full disk or lack of memory that a local service cannot bring about.
class RequestTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeReachesServiceAsTyped_data();
    void placeReachesServiceAsTyped();
    void failures_data();
    void failures();
    void refusedKey();
    void twoClicksLeaveTwoFiles();
    void temporaryFileNotCreated();
    void unusableSettings_data();
    void unusableSettings();
    void failureTexts_data();
    void failureTexts();
    void transferFailures_data();
    void transferFailures();
    void invalidUrlLeavesForecastWindow();
};

// received is the value of q after the service has decoded it, and messages are the texts of the
// boxes without an icon.
void RequestTest::placeReachesServiceAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("empty field") << ""
                                 << "" << QStringList();
    // 260 characters is the longest place that is accepted. One more brings the message, and the
    // request then goes out with an empty place instead of a shortened one.
    QTest::newRow("260 characters") << QString(260, u'a') << QString(260, u'a') << QStringList();
    QTest::newRow("261 characters") << QString(261, u'a') << "" << QStringList {"The entered city is wrong!"};
    // Blanks are neither trimmed at the ends nor merged in the middle.
    QTest::newRow("blanks kept") << " Den  Haag "
                                 << " Den  Haag " << QStringList();
    QTest::newRow("non-ASCII") << "Kraków Zürich ß 東京"
                               << "Kraków Zürich ß 東京" << QStringList();
    // Each of these signs has a meaning in a URL. Sent unescaped, & would start another parameter,
    // # would cut off the rest, and the end of the text would add a second APPID.
    QTest::newRow("characters of a query") << "a&b=c#d+e?f/g%h;APPID=x"
                                           << "a&b=c#d+e?f/g%h;APPID=x" << QStringList();
}

void RequestTest::placeReachesServiceAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, received);
    QFETCH(QStringList, messages);
    ForecastFixture fixture;
    fixture.Ask(typed);
    const auto requests = fixture.service.Requests();
    // One request is expected for each row, the refused place included. The check must come before
    // front(), which needs a list that is not empty.
    QCOMPARE(requests.size(), 1);
    const auto &request = requests.front();
    QCOMPARE(request.params.value(QStringLiteral("q")), received);
    // A place that broke out of its parameter would change this count, even if q itself looked
    // right.
    QCOMPARE(request.params.size(), 6);
    QVERIFY(request.target.startsWith("/data/2.5/forecast/daily?q="));
    // target is compared as it was sent, before decoding, so this also fixes the order of the
    // parameters.
    QVERIFY(request.target.endsWith(queryTail.toLatin1()));
    QCOMPARE(fixture.Boxes(QMessageBox::NoIcon), messages);
    // After the message the field is emptied, which is why the service received an empty place.
    if (!messages.isEmpty())
        QCOMPARE(Form1->edtwCity->Text(), QString());
}

void RequestTest::failures_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QString>("place");
    // What the "System Error" box must say, as a pattern: where the box passes libcurl's own
    // text on, the pattern holds what every libcurl version says, not one version's words.
    QTest::addColumn<QString>("systemError");
    QTest::addColumn<QString>("errorBox");
    using B = ForecastStandIn::Behaviour;
    // A failed download still goes on to loading the file, which holds no document then. That is
    // why most failures bring two boxes: a warning for the transfer and an error for the XML.
    const QString noXml = QStringLiteral("No document element found");
    QTest::newRow("connection refused") << nobodyListens << int(B::Normal) << "Utrecht"
                                        << R"(Failed to connect to 127\.0\.0\.1 port \d+)" << noXml;
    QTest::newRow("success") << QString() << int(B::Normal) << "Utrecht"
                             << ""
                             << "";
    QTest::newRow("unknown place") << QString() << int(B::Normal) << "1234"
                                   << "404 Not Found: city not found" << noXml;
    QTest::newRow("server error") << QString() << int(B::ServerError) << "Utrecht"
                                  << "500 Internal Server Error: Internal error" << noXml;
    QTest::newRow("oversized answer") << QString() << int(B::Oversized) << "Utrecht"
                                      << "The answer is larger than 4 MiB" << noXml;
    // The two words cover the different wordings of libcurl, and \b keeps a number such as 11000
    // from matching.
    QTest::newRow("connection reset") << QString() << int(B::Reset) << "Utrecht"
                                      << R"(\b1000 bytes (remaining|missing)\b)" << noXml;
    QTest::newRow("timeout") << QString() << int(B::Slow) << "Utrecht"
                             << "timed out" << noXml;
    // Here and in the next two rows the transfer itself succeeds, so there is no warning and only
    // the XML loader complains.
    QTest::newRow("empty body") << QString() << int(B::Empty) << "Utrecht"
                                << "" << noXml;
    QTest::newRow("not XML") << QString() << int(B::NotXml) << "Utrecht"
                             << "" << noXml;
    // The document has begun but breaks off, so the loader reports bad form instead of a missing
    // document element.
    QTest::newRow("truncated forecast") << QString() << int(B::Truncated) << "Utrecht"
                                        << ""
                                        << "is not a well-formed XML document";
}

void RequestTest::failures()
{
    QFETCH(QString, host);
    QFETCH(int, behaviour);
    QFETCH(QString, place);
    QFETCH(QString, systemError);
    QFETCH(QString, errorBox);
    ForecastFixture fixture;
    // The settings must be written before the click that uses them.
    fixture.WriteSettings(host.isEmpty() ? fixture.service.Host() : host, ForecastFixture::apiKey, 1);
    fixture.service.SetBehaviour(ForecastStandIn::Behaviour(behaviour));
    fixture.Ask(place);

    const QStringList warnings = fixture.Boxes(QMessageBox::Warning);
    const QStringList errors = fixture.Boxes(QMessageBox::Critical);
    // The number is compared first: QCOMPARE leaves the test when it fails, so front() below is
    // not reached with an empty list.
    QCOMPARE(warnings.size(), systemError.isEmpty() ? 0 : 1);
    if (!systemError.isEmpty())
        QVERIFY2(warnings.front().contains(QRegularExpression(systemError)), qPrintable(warnings.front()));
    QCOMPARE(errors.size(), errorBox.isEmpty() ? 0 : 1);
    if (!errorBox.isEmpty())
        QVERIFY2(errors.front().contains(errorBox), qPrintable(errors.front()));
    // Goes through the boxes of each kind, because the key is part of the URL and could slip into
    // any text built from it.
    for (const MessageBoxContent &box : fixture.boxes.boxes) {
        QVERIFY(!box.text.contains(ForecastFixture::apiKey));
        if (box.icon == QMessageBox::Warning) {
            QCOMPARE(box.caption, QStringLiteral("System Error"));
            QCOMPARE(box.owner, Form1);
        }
    }
    // The temporary file stays behind after a failure just as after a success.
    QCOMPARE(fixture.TempFiles().size(), 1);
}

void RequestTest::refusedKey()
{
    ForecastFixture fixture;
    const QString otherKey = QStringLiteral("fedcba9876543210fedcba9876543210");
    fixture.WriteSettings(fixture.service.Host(), otherKey);
    fixture.Ask(QStringLiteral("Utrecht"));
    // Refused at the daily forecast and then at the 3-hour one: one box, for the second.
    QCOMPARE(fixture.RequestPaths(), QStringList({"/data/2.5/forecast/daily", "/data/2.5/forecast"}));
    const QStringList warnings = fixture.Boxes(QMessageBox::Warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.front().startsWith(QLatin1String("401 Unauthorized: Invalid API key.")),
             qPrintable(warnings.front()));
    QVERIFY(warnings.front().contains(QLatin1String("The forecast service refused the key ForecastApiKey in ")));
    QVERIFY(warnings.front().contains(QLatin1String("the key is not valid, or not active yet")));
    // Two requests failed, but only one loading follows, so there is one XML error.
    QCOMPARE(fixture.Boxes(QMessageBox::Critical).size(), 1);
    for (const MessageBoxContent &box : fixture.boxes.boxes)
        QVERIFY(!box.text.contains(otherKey));
    // Each of the two requests wrote to a temporary file of its own.
    QCOMPARE(fixture.TempFiles().size(), 2);

    // The refusal is remembered: the next click asks the 3-hour forecast alone.
    fixture.Ask(QStringLiteral("Utrecht"));
    // The list goes on growing over the clicks: two paths from the first and one from the second.
    // A second try at the daily forecast would make it four.
    QCOMPARE(fixture.RequestPaths().size(), 3);
    QCOMPARE(fixture.RequestPaths().back(), QStringLiteral("/data/2.5/forecast"));
}

void RequestTest::twoClicksLeaveTwoFiles()
{
    ForecastFixture fixture;
    fixture.Ask(QStringLiteral("Utrecht"));
    // Read between the clicks, because the second answer replaces the document that the main form
    // holds.
    QCOMPARE(BindWeatherData(Form1->XMLWeatherData)->Location()->Name(), QStringLiteral("Utrecht (demo)"));
    fixture.Ask(QStringLiteral("Breda"));
    QCOMPARE(BindWeatherData(Form1->XMLWeatherData)->Location()->Name(), QStringLiteral("Breda (demo)"));
    const QStringList files = fixture.TempFiles();
    QCOMPARE(files.size(), 2);
    for (const QString &file : files) {
        // Each dot stands for one arbitrary character, so vmAb12Cd.tmp matches while a name with
        // five or seven characters in the middle does not.
        QVERIFY2(QRegularExpression(QStringLiteral("^vm......\\.tmp$")).match(file).hasMatch(), qPrintable(file));
        // The mask keeps the permission bits of group and others. None may be set, so only the
        // owner can read the file.
        QCOMPARE(QFile::permissions(fixture.temp.filePath(file)) & 0x0077, QFileDevice::Permissions());
    }
    // Different contents show that the second download did not write over the first file.
    QVERIFY(readFile(fixture.temp.filePath(files[0])) != readFile(fixture.temp.filePath(files[1])));
}

void RequestTest::temporaryFileNotCreated()
{
    ForecastFixture fixture;
    // Set after the fixture is built, since its temp folder is needed for the path. Neither
    // missing nor folder exists in it, so creating a file there fails.
    qputenv("TMPDIR", fixture.temp.filePath(QStringLiteral("missing/folder")).toLocal8Bit());
    fixture.Ask(QStringLiteral("Utrecht"));
    QCOMPARE(fixture.Boxes(QMessageBox::Warning), QStringList {QStringLiteral("No such file or directory")});
    // The click ends at this failure: no request is sent and no XML error follows.
    QCOMPARE(fixture.boxes.boxes.size(), 1);
    QVERIFY(fixture.service.Requests().isEmpty());
}

// message is the name of the setting that the error box must mention.
void RequestTest::unusableSettings_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    const QString key = ForecastFixture::apiKey;
    // Put into a URL as it is, this host would bring its own path and turn the rest of the address
    // into a query.
    QTest::newRow("host with a path") << "example.org/evil?" << key << "ForecastHost";
    QTest::newRow("host with credentials") << "user@example.org" << key << "ForecastHost";
    // In the string this is a backslash followed by the letter n, not a line break.
    QTest::newRow("host ending in an escaped newline") << "127.0.0.1:8080\\n" << key << "ForecastHost";
    // Ports run from 1 to 65535, so this row and the next lie just below and well above the range.
    QTest::newRow("port 0") << "127.0.0.1:0" << key << "ForecastHost";
    QTest::newRow("port 99999") << "127.0.0.1:99999" << key << "ForecastHost";
    QTest::newRow("another scheme") << "ftp://127.0.0.1" << key << "ForecastHost";
}

void RequestTest::unusableSettings()
{
    QFETCH(QString, host);
    QFETCH(QString, key);
    QFETCH(QString, message);
    ForecastFixture fixture;
    fixture.WriteSettings(host, key);
    fixture.Ask(QStringLiteral("Utrecht"));
    const QStringList errors = fixture.Boxes(QMessageBox::Critical);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.front().contains(message), qPrintable(errors.front()));
    // The box names the settings file too, so that the user knows where to correct the value.
    QVERIFY2(errors.front().contains(ForecastSettings::FileName()), qPrintable(errors.front()));
    QVERIFY(ForecastSettings::FileName().endsWith(QLatin1String("/velmora2/velmora2.conf")));
    // Searching for the first 20 characters also finds a key that was cut short. An empty key
    // needs the substitute, because each string contains the empty one and the check would fail.
    QVERIFY(!errors.front().contains(key.isEmpty() ? QStringLiteral("(none)") : key.left(20)));
    // The settings are checked before anything is sent or any file is created.
    QVERIFY(fixture.service.Requests().isEmpty());
    QVERIFY(fixture.TempFiles().isEmpty());
}

// number goes into httpStatus or curlCode depending on the status; code and shown are what
// DescribeFailure must make of it.
void RequestTest::failureTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    const QString key = ForecastFixture::apiKey;
    const int http = int(DownloadStatus::HttpError);
    QTest::newRow("XML message") << http << 404 << "404 Not Found"
                                 << QByteArray(
                                        "<ClientError><cod>404</cod><message>city not found</message></ClientError>")
                                 << 404 << "404 Not Found: city not found";
    QTest::newRow("JSON message") << http << 429 << "429 Too Many Requests"
                                  << QByteArray(R"({"cod":429,"message":"slow down"})") << 429
                                  << "429 Too Many Requests: slow down";
    // Without a message to be found in the body, the status line stands alone and the HTML is not
    // shown.
    QTest::newRow("body without message")
        << http << 502 << "502 Bad Gateway" << QByteArray("<html>Bad gateway</html>") << 502 << "502 Bad Gateway";
    // The raw string ends before the key, so the body reads {"message":"bad APPID <key>"}. The
    // mask has eight asterisks whatever the length of the key.
    QTest::newRow("key echoed by the server is masked")
        << http << 400 << "400 Bad Request" << QByteArray(R"({"message":"bad APPID )" + key.toLatin1() + "\"}") << 400
        << "400 Bad Request: bad APPID ********";
    QTest::newRow("transfer error") << int(DownloadStatus::TransferFailed) << 7
                                    << "Failed to connect to 127.0.0.1 port 1" << QByteArray() << 7
                                    << "Failed to connect to 127.0.0.1 port 1";
    // This result carries neither an HTTP status nor a libcurl code, so the expected code is EIO.
    QTest::newRow("write error") << int(DownloadStatus::WriteFailed) << 0
                                 << "Cannot write the answer: No space left on device" << QByteArray() << EIO
                                 << "Cannot write the answer: No space left on device";
}

void RequestTest::failureTexts()
{
    QFETCH(int, status);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(QString, shown);
    // The assignment below picks its target by the status: an HTTP error fills httpStatus, the
    // others fill curlCode. The field that is not picked keeps its default.
    DownloadResult result;
    result.status = DownloadStatus(status);
    (result.status == DownloadStatus::HttpError ? result.httpStatus : result.curlCode) = number;
    result.text = text;
    result.errorBody = body;
    // None of the rows has status 401, whose text also explains the refused key; refusedKey covers
    // that.
    const SystemError error = DescribeFailure(result, ForecastFixture::apiKey, ForecastEndpoint::Daily);
    QCOMPARE(error.code, code);
    QCOMPARE(error.text, shown);
}

// The libcurl code alone does not decide the result. The flag and the redirect address tell apart
// cases that share a code.
void RequestTest::transferFailures_data()
{
    QTest::addColumn<int>("curlCode");
    QTest::addColumn<bool>("stoppedAsTooLarge");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("redirectedTo");
    const int failed = int(DownloadStatus::TransferFailed);
    QTest::newRow("out of memory") << int(CURLE_OUT_OF_MEMORY) << false << int(DownloadStatus::OutOfMemory) << ""
                                   << "";
    QTest::newRow("malformed URL") << int(CURLE_URL_MALFORMAT) << false << int(DownloadStatus::InvalidUrl) << ""
                                   << "";
    // This row and the two after it have the same code. Only a redirect to an http address becomes
    // RedirectRefused with a text; no redirect, or one to ftp, counts as an invalid URL.
    QTest::newRow("other protocol") << int(CURLE_UNSUPPORTED_PROTOCOL) << false << int(DownloadStatus::InvalidUrl) << ""
                                    << "";
    QTest::newRow("redirected to another protocol")
        << int(CURLE_UNSUPPORTED_PROTOCOL) << false << int(DownloadStatus::InvalidUrl) << ""
        << "ftp://127.0.0.1/forecast.xml";
    QTest::newRow("HTTPS redirected to plain HTTP")
        << int(CURLE_UNSUPPORTED_PROTOCOL) << false << int(DownloadStatus::RedirectRefused)
        << "The service redirected to a plain-HTTP address (http://example.org/forecast); Velmora 2 does not "
           "follow it"
        << "http://example.org/forecast";
    QTest::newRow("over libcurl's limit")
        << int(CURLE_FILESIZE_EXCEEDED) << false << failed << "The answer is larger than 4 MiB"
        << "";
    // libcurl reports a write error both when the receiver stops the transfer and when writing
    // fails. The flag separates them: true gives the size text, false in the next row passes
    // libcurl's text on.
    QTest::newRow("stopped as too large")
        << int(CURLE_WRITE_ERROR) << true << failed << "The answer is larger than 4 MiB"
        << "";
    QTest::newRow("write error") << int(CURLE_WRITE_ERROR) << false << failed << "libcurl's text"
                                 << "";
    QTest::newRow("refused") << int(CURLE_COULDNT_CONNECT) << false << failed << "libcurl's text"
                             << "";
}

void RequestTest::transferFailures()
{
    QFETCH(int, curlCode);
    QFETCH(bool, stoppedAsTooLarge);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, redirectedTo);
    // 4 << 20 is 4194304 bytes, the 4 MiB that the expected texts name, so the two must be changed
    // together.
    const DownloadResult result
        = TransferFailure(curlCode, QStringLiteral("libcurl's text"), stoppedAsTooLarge, 4 << 20, redirectedTo);
    QCOMPARE(int(result.status), status);
    QCOMPARE(result.text, text);
    // The libcurl code is kept only for TransferFailed. For the other statuses it is 0, since the
    // status itself says what happened.
    QCOMPARE(result.curlCode, status == int(DownloadStatus::TransferFailed) ? curlCode : 0);
    QCOMPARE(result.httpStatus, 0);
}

void RequestTest::invalidUrlLeavesForecastWindow()
{
    ForecastFixture fixture;
    fixture.Ask(QStringLiteral("Utrecht"));
    // Kept as a copy, to compare with the label after the failed click.
    const QString day = Form2->lblDay1->Caption();
    QCOMPARE(Form2->Caption(), QStringLiteral("Het Weer in Utrecht (demo)"));

    // A redirect to another protocol: "URL is invalid", then the empty answer cannot be loaded.
    fixture.service.SetBehaviour(ForecastStandIn::Behaviour::Redirect);
    // The service has changed its behaviour since the first click, so there is a good forecast on
    // show that this failure could spoil.
    fixture.Ask(QStringLiteral("Breda"));
    QCOMPARE(fixture.Boxes(QMessageBox::NoIcon), QStringList {QStringLiteral("URL is invalid")});
    const QStringList errors = fixture.Boxes(QMessageBox::Critical);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.front().contains(QLatin1String("No document element found")), qPrintable(errors.front()));
    // One message and one error make two, so no "System Error" warning came as well.
    QCOMPARE(fixture.boxes.boxes.size(), 2);
    QCOMPARE(Form2->Caption(), QStringLiteral("Het Weer in Utrecht (demo)"));
    QCOMPARE(Form2->lblDay1->Caption(), day);
    // The document is unchanged too, not just the labels: a failed load leaves the one from
    // Utrecht in place.
    QCOMPARE(BindWeatherData(Form1->XMLWeatherData)->Location()->Name(), QStringLiteral("Utrecht (demo)"));
}

VELMORA2_TEST_MAIN(RequestTest)
#include "tst_request.moc"
