/*
 * Turns the user's settings file into checked request settings, builds the forecast service's URLs
 * and puts its failures into words. ForecastSettings::Read either throws or returns settings whose
 * address, timeout and source are valid; an empty key in them means there is none to use. From
 * these, FirstEndpoint picks the endpoint, RequestUrl makes its address and, after the download,
 * FallsBackToThreeHour decides whether to ask the other endpoint. Those two decisions share a set
 * of refused keys that lasts as long as the process. Text from outside passes through OutsideText,
 * which masks the key and limits the length, before it reaches a message.
 */
#include "forecast_service.h"

#include "platform/exception.h"
#include "platform/replace_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QUrl>

#include <pugixml.hpp>

#include <cerrno>
#include <filesystem>
#include <optional>

namespace {
QSettings settingsFile()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("velmora2"),
                     QStringLiteral("velmora2"));
}

// QSettings reads a file it cannot open as an empty one; say why instead.
void checkReadable(const QString &fileName)
{
    // A missing file is fine, as every setting then takes its default. A symbolic link to nowhere
    // does not "exist" either, but it goes on to the open below, so that its error is reported.
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink())
        return;
    QString reason;
    if (info.isDir()) {
        reason = SystemError::FromErrno(EISDIR).text;
    } else {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            reason = file.errorString();
    }
    if (!reason.isEmpty())
        throw Exception(QStringLiteral("The settings file %1 cannot be read: %2").arg(fileName, reason));
}

// "[scheme://]host[:port]" split into its scheme (lower case; empty when not named), its host
// and the host with its port; nothing when the text is not of that form or the port is not
// from 1 to 65535.
struct HostSetting
{
    QString scheme;
    QString host;
    QString hostAndPort;
};

// The port group takes at most five digits, so toInt cannot overflow: 99999 is the largest value
// the range check sees. ":0" and ":65536" are refused there.
std::optional<HostSetting> parseHost(const QString &text)
{
    // A host name or address with an optional port, nothing that could change the request.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(
            R"((?:(https?)://)?(([A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\])(?::([0-9]{1,5}))?))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    if (match.hasCaptured(4) && (match.captured(4).toInt() < 1 || match.captured(4).toInt() > 65535))
        return std::nullopt;
    return HostSetting {match.captured(1).toLower(), match.captured(3), match.captured(2)};
}

// Expects the host without its port, an IPv6 address still in its brackets, as parseHost leaves it
// in HostSetting::host.
bool isLoopback(const QString &host)
{
    static const QRegularExpression loopback(
        QRegularExpression::anchoredPattern(R"(localhost|127(\.[0-9]{1,3}){3}|\[::1\])"),
        QRegularExpression::CaseInsensitiveOption);
    return loopback.match(host).hasMatch();
}

// The service and key pairs whose key the daily endpoint refused during this run.
QSet<QString> &refusedByDaily()
{
    // Kept in memory only, so a new run tries the daily endpoint again, for instance after the
    // key's plan has changed.
    static QSet<QString> refused;
    return refused;
}

// Neither part can hold a blank once Read has checked them, so two different pairs never give the
// same text. A new key or another host counts as a new pair and starts at the daily endpoint
// again.
QString serviceAndKey(const ForecastSettings &settings)
{
    return settings.ServiceAddress + u' ' + settings.ForecastApiKey;
}

// The service sends its error message as XML (<ClientError><message>…) or as JSON
// ({"cod":401,"message":"…"}), whatever mode was asked.
QString serviceMessage(const QByteArray &body)
{
    // JSON goes first, and an object settles it: without a "message" string the result is empty
    // and XML is not tried. A body that is neither format also gives an empty text.
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (json.isObject())
        return json.object().value(QLatin1String("message")).toString();
    pugi::xml_document xml;
    if (xml.load_buffer(body.constData(), size_t(body.size())))
        return QString::fromUtf8(xml.document_element().child_value("message"));
    return {};
}
} // namespace

QString ForecastSettings::FileName()
{
    return settingsFile().fileName();
}

ForecastSettings ForecastSettings::Read()
{
    // Must come before the values are read; otherwise an unreadable file would pass for one with
    // nothing but defaults.
    checkReadable(FileName());
    const QSettings file = settingsFile();
    ForecastSettings settings;
    settings.ForecastHost
        = file.value(QStringLiteral("ForecastHost"), QStringLiteral("api.openweathermap.org")).toString();
    settings.ForecastApiKey = file.value(QStringLiteral("ForecastApiKey")).toString();

    // A malformed key is not an error, unlike the other settings: it becomes the same empty text
    // as a missing one.
    if (!IsUsableKey(settings.ForecastApiKey))
        settings.ForecastApiKey.clear();
    const std::optional<HostSetting> host = parseHost(settings.ForecastHost);
    if (!host) {
        throw Exception(QStringLiteral("The ForecastHost setting in %1 is not a host name with an optional "
                                       "http:// or https:// before it and an optional port from 1 to 65535 after it")
                            .arg(FileName()));
    }
    // The key is a secret: HTTPS, but for a stand-in on this machine, which has no certificate.
    QString scheme = host->scheme;
    // Only a scheme left out is filled in: a bare "localhost:8080" gets http, the default host
    // https. One written in the setting is kept.
    if (scheme.isEmpty())
        scheme = isLoopback(host->host) ? QStringLiteral("http") : QStringLiteral("https");
    settings.ServiceAddress = scheme + QStringLiteral("://") + host->hostAndPort;

    bool ok = false;
    const int seconds = file.value(QStringLiteral("TimeoutSeconds"), 30).toInt(&ok);
    // ok is false for text such as "30s"; 0 and 601 are numbers but fall outside the range.
    if (!ok || seconds < 1 || seconds > 600)
        throw Exception(
            QStringLiteral("The TimeoutSeconds setting in %1 is not a number from 1 to 600").arg(FileName()));
    settings.Timeout = std::chrono::seconds(seconds);

    static const QMap<QString, ForecastSource> sources = {{QStringLiteral("auto"), ForecastSource::Auto},
                                                          {QStringLiteral("daily"), ForecastSource::Daily},
                                                          {QStringLiteral("3hour"), ForecastSource::ThreeHour}};
    const QString source = file.value(QStringLiteral("ForecastSource"), QStringLiteral("auto")).toString();
    // Names are compared case-sensitively, so "Daily" is refused. Without this check, value()
    // would quietly return a default-constructed ForecastSource for an unknown name.
    if (!sources.contains(source))
        throw Exception(
            QStringLiteral("The ForecastSource setting in %1 is not one of auto, daily and 3hour").arg(FileName()));
    settings.Source = sources.value(source);
    return settings;
}

// Edits the file as lines of text, so that the other lines keep their content and order. The key
// is written without any quoting or escaping, which the 32 characters that IsUsableKey accepts do
// not need; check it before calling.
void ForecastSettings::StoreApiKey(const QString &key)
{
    const QString fileName = FileName();
    const auto fail = [&fileName](const QString &reason) {
        throw Exception(QStringLiteral("The key cannot be saved in %1: %2").arg(fileName, reason));
    };
    const std::filesystem::path folder = QFile::encodeName(QFileInfo(fileName).path()).toStdString();
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        // The error from create_directories replaces whatever exists() left there. Access is
        // narrowed to the owner only for a folder made here; one that was there already keeps its
        // permissions.
        if (!error)
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
        if (error)
            fail(QString::fromLocal8Bit(error.message().c_str()));
    }

    QStringList lines;
    QFile old(fileName);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            fail(old.errorString());
        lines = QString::fromUtf8(old.readAll()).split(u'\n');
    }
    // The key's line in the General group (also the lines before any group), else a new line
    // at the group's top.
    static const QRegularExpression keyLine(QStringLiteral("^\\s*ForecastApiKey\\s*="));
    const QString line = QStringLiteral("ForecastApiKey=") + key;
    qsizetype generalHeader = -1;
    bool general = true;
    bool stored = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            // Any other header ends the General group, so a ForecastApiKey line in another group
            // is left alone. The first [General] header is remembered as the place for a new line.
            general = trimmed == QLatin1String("[General]");
            if (general && generalHeader < 0)
                generalHeader = i;
        } else if (general && keyLine.match(lines[i]).hasMatch()) {
            // The loop goes on after a match, so that a repeated key line further down cannot keep
            // an old key in force.
            lines[i] = line;
            stored = true;
        }
    }
    // With no header to insert after, a new [General] goes on top, and old lines without a group
    // still belong to General. For a missing file, the extra empty string makes the joined text
    // end in a line break.
    if (!stored && generalHeader >= 0)
        lines.insert(generalHeader + 1, line);
    else if (!stored)
        lines = QStringList {QStringLiteral("[General]"), line} + (lines.isEmpty() ? QStringList {QString()} : lines);

    if (const SystemError error = ReplaceFileContent(fileName, lines.join(u'\n').toUtf8()); error.code != 0)
        fail(error.text);
}

// Capitals, surrounding blanks and an empty text are all refused; TKeyDialog::Key trims and lowers
// what was typed before it asks.
bool IsUsableKey(const QString &key)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{32}")));
    return form.match(key).hasMatch();
}

QString RequestUrl(const ForecastSettings &settings, ForecastEndpoint endpoint, const QString &place)
{
    // The place goes to the service exactly as typed: percent-encoded as UTF-8, so that no
    // character of it (blank, "&", "#", "=") can change the query.
    const QString path = endpoint == ForecastEndpoint::Daily ? QStringLiteral("/data/2.5/forecast/daily?q=")
                                                             : QStringLiteral("/data/2.5/forecast?q=");
    const QString count = endpoint == ForecastEndpoint::Daily ? QStringLiteral("&cnt=3") : QString();
    // "Den Haag" becomes "Den%20Haag". The encoded place is plain ASCII, so fromLatin1 loses
    // nothing. The finished URL contains the key, so any message quoting it has to go through
    // MaskKey.
    return settings.ServiceAddress + path + QString::fromLatin1(QUrl::toPercentEncoding(place))
        + QStringLiteral("&mode=xml&units=metric") + count + QStringLiteral("&lang=nl&APPID=")
        + settings.ForecastApiKey;
}

ForecastEndpoint FirstEndpoint(const ForecastSettings &settings)
{
    switch (settings.Source) {
    case ForecastSource::Daily:
        return ForecastEndpoint::Daily;
    case ForecastSource::ThreeHour:
        return ForecastEndpoint::ThreeHour;
    case ForecastSource::Auto:
        break;
    }
    // Auto starts with the daily endpoint until FallsBackToThreeHour has recorded a refusal for
    // this service and key.
    return refusedByDaily().contains(serviceAndKey(settings)) ? ForecastEndpoint::ThreeHour : ForecastEndpoint::Daily;
}

// Not a mere question: a true result also records the refusal, which makes FirstEndpoint skip the
// daily endpoint from then on. Only a 401 from the daily endpoint under Auto counts; a 404, say,
// would be no reason to ask elsewhere. Asked about the 3-hour endpoint it returns false, so there
// is no second fallback.
bool FallsBackToThreeHour(const ForecastSettings &settings, ForecastEndpoint asked, const DownloadResult &result)
{
    if (settings.Source != ForecastSource::Auto || asked != ForecastEndpoint::Daily
        || result.status != DownloadStatus::HttpError || result.httpStatus != 401)
        return false;
    refusedByDaily().insert(serviceAndKey(settings));
    return true;
}

QString MaskKey(const QString &text, const QString &apiKey)
{
    // An empty pattern would match at every position and fill the text with asterisks.
    if (apiKey.isEmpty())
        return text;
    // Each character of the key as itself or percent-encoded (a letter in either case), with
    // any white space or invisible formatting characters (zero-width space, soft hyphen) between.
    QString pattern;
    for (const QChar c : apiKey) {
        if (!pattern.isEmpty())
            pattern += QStringLiteral("[\\s\\p{Cf}]*");
        // For "a" this gives (?:a|%61|%41). The case-insensitive option below covers capitals, in
        // the key as well as in the hexadecimal digits.
        pattern += QStringLiteral("(?:%1|%%2|%%3)")
                       .arg(QRegularExpression::escape(c))
                       .arg(c.toLower().unicode(), 2, 16, QChar(u'0'))
                       .arg(c.toUpper().unicode(), 2, 16, QChar(u'0'));
    }
    const QRegularExpression echo(
        pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return QString(text).replace(echo, QStringLiteral("********"));
}

QString OutsideText(const QString &text, const QString &apiKey)
{
    constexpr qsizetype longest = 500;
    // Masking comes before cutting: a key cut in half at the limit would no longer match the
    // pattern, and its first part would be shown.
    QString shown = MaskKey(text, apiKey);
    if (shown.size() <= longest)
        return shown;
    // Sizes count UTF-16 units. When unit 500 is the first half of a surrogate pair, the cut moves
    // to 499, so that no half character remains before the ellipsis.
    shown.truncate(shown.at(longest - 1).isHighSurrogate() ? longest - 1 : longest);
    return shown + u'…';
}

SystemError DescribeFailure(const DownloadResult &result, const QString &apiKey, ForecastEndpoint asked)
{
    // EIO serves the failures that bring no code of their own. The code must not be 0, which
    // TForm1::ShowSystemError takes as nothing to show. A failed transfer puts the curl code here,
    // an HTTP error its status.
    SystemError error {EIO, OutsideText(result.text, apiKey)};
    if (result.status == DownloadStatus::TransferFailed)
        error.code = result.curlCode;
    if (result.status != DownloadStatus::HttpError)
        return error;
    error.code = result.httpStatus;
    const QString message = OutsideText(serviceMessage(result.errorBody).trimmed(), apiKey);
    if (!message.isEmpty())
        error.text += QStringLiteral(": ") + message;
    if (result.httpStatus == 401) {
        const QString why = asked == ForecastEndpoint::Daily
            ? QStringLiteral(". Its daily forecast is only open to keys whose plan includes it; free keys are refused "
                             "there.")
            : QStringLiteral(": the key is not valid, or not active yet (a new key can take up to two hours to work).");
        // Passing both texts in one arg() call keeps a "%2" inside the file name from being taken
        // for a place marker.
        error.text += QStringLiteral("\n\nThe forecast service refused the key ForecastApiKey in %1%2")
                          .arg(ForecastSettings::FileName(), why);
    }
    return error;
}

QString NotAForecast(IXMLDocument &answer, const QString &apiKey)
{
    // An empty document has no element, and an element may have no message; both cases, like a
    // blank message, end in the general sentence below.
    const Ref<IXMLNode> element = answer.DocumentElement();
    const Ref<IXMLNode> message = element ? element->ChildNodes()->FindNode(QStringLiteral("message")) : nullptr;
    const QString text = message ? OutsideText(message->Text().trimmed(), apiKey) : QString();
    if (!text.isEmpty())
        return QStringLiteral("The forecast service answered: %1").arg(text);
    return QStringLiteral("The forecast service's answer is not a forecast");
}
