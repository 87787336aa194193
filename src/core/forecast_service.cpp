// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/forecast_service.h"

#include "core/platform/exception.h"
#include "core/platform/settings_file.h"
#include "core/platform/user_files.h"
#include "json_tree.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <curl/curl.h>
#include <pugixml.hpp>

#include <algorithm>
#include <optional>

namespace {
// "[scheme://]host[:port]" split into its scheme (lower case; empty when not named), its host
// and the host with its port; nothing when the text is not of that form or the port is not
// from 1 to 65535.
struct HostSetting
{
    QString scheme;
    QString host;
    QString hostAndPort;
};

std::optional<HostSetting> parseHost(const QString &text)
{
    // A host name or address with an optional port, nothing that could change the request.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(
            QStringLiteral(R"((?:(https?)://)?(([A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\])(?::([0-9]{1,5}))?))")),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    if (match.hasCaptured(4) && (match.captured(4).toInt() < 1 || match.captured(4).toInt() > 65535))
        return std::nullopt;
    return HostSetting {match.captured(1).toLower(), match.captured(3), match.captured(2)};
}

// Only what certainly names this machine: "localhost", "[::1]" and a dotted IPv4 address in
// 127.0.0.0/8 written out in full (four numbers from 0 to 255, no leading zeros). Anything
// else, "127.1" or "127.300.1.1" among them, is a name.
bool isLoopback(const QString &host)
{
    static const QRegularExpression loopback(
        QRegularExpression::anchoredPattern(
            QStringLiteral(R"(localhost|\[::1\]|127(?:\.(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3})")),
        QRegularExpression::CaseInsensitiveOption);
    return loopback.match(host).hasMatch();
}

// The values of ForecastSource.
const QMap<QString, ForecastSource> &sources()
{
    static const QMap<QString, ForecastSource> names = {{QStringLiteral("auto"), ForecastSource::Auto},
                                                        {QStringLiteral("daily"), ForecastSource::Daily},
                                                        {QStringLiteral("3hour"), ForecastSource::ThreeHour},
                                                        {QStringLiteral("open-meteo"), ForecastSource::OpenMeteo}};
    return names;
}

// Scheme and host for the host setting `name` whose value is `text`: the scheme it names,
// else HTTPS, but plain HTTP for a stand-in on this machine, which has no certificate.
QString serviceAddress(const QString &name, const QString &text)
{
    const std::optional<HostSetting> host = parseHost(text);
    if (!host) {
        throw Exception(QStringLiteral("The %1 setting in %2 is not a host name with an optional http:// or https:// "
                                       "before it and an optional port from 1 to 65535 after it")
                            .arg(name, ForecastSettings::FileName()));
    }
    QString scheme = host->scheme;
    if (scheme.isEmpty())
        scheme = isLoopback(host->host) ? QStringLiteral("http") : QStringLiteral("https");
    return scheme + QStringLiteral("://") + host->hostAndPort;
}

QString serviceAndKey(const ForecastSettings &settings)
{
    return settings.ServiceAddress + u' ' + settings.ForecastApiKey;
}

// Writes one general setting into the settings file, and checks that it reads back as written.
// `what` names the setting in the message of the Exception raised when it cannot be saved.
void storeSetting(const QString &key, const QString &value, const QString &what, const TransferWait &wait)
{
    const QString fileName = ForecastSettings::FileName();
    if (const SettingsFile::StoreResult result = SettingsFile::Store(fileName, key, value, wait); !result.stored)
        throw Exception(QStringLiteral("%1 cannot be saved in %2: %3").arg(what, fileName, result.reason));
}

// Open-Meteo's place search for "place" or "place, narrowing". A place alone asks for its ten
// best, among which places of that very name are told apart. The service keeps its best
// `count` results first and narrows them afterwards, so a narrowed search asks for its most
// (100). Two ASCII letters after the comma are a country code, which the service narrows by
// as "countryCode" (after a comma it would have to be the name of an area); any other
// narrowing (a province, a country's name) goes with the name after its comma, as typed.
QString placeSearchQuery(const QString &typed)
{
    const auto encoded = [](const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, ",")); };
    const qsizetype comma = typed.indexOf(u',');
    const QString place = typed.left(comma).trimmed();
    const QString narrowing = comma < 0 ? QString() : typed.mid(comma + 1).trimmed();
    if (narrowing.isEmpty())
        return QStringLiteral("name=") + encoded(comma < 0 ? typed : place) + QStringLiteral("&count=10");
    const bool countryCode = narrowing.size() == 2
        && std::all_of(narrowing.begin(), narrowing.end(), [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
    if (countryCode)
        return QStringLiteral("name=") + encoded(place) + QStringLiteral("&countryCode=") + narrowing.toUpper()
            + QStringLiteral("&count=100");
    return QStringLiteral("name=") + encoded(typed) + QStringLiteral("&count=100");
}

// The service sends its error message as XML (<ClientError><message>…) or as JSON
// ({"cod":401,"message":"…"}), whatever mode was asked.
QString serviceMessage(const QByteArray &body)
{
    const JsonTree json(body);
    if (json.Root().kind() == JsonTree::Kind::Object) {
        JsonTree::Value message = json.Root().member("reason");
        if (message.kind() == JsonTree::Kind::Missing)
            message = json.Root().member("message");
        return message.kind() == JsonTree::Kind::String ? QString::fromUtf8(message.text()) : QString();
    }
    pugi::xml_document xml;
    if (xml.load_buffer(body.constData(), size_t(body.size())))
        return QString::fromUtf8(xml.document_element().child_value("message"));
    return {};
}
} // namespace

QString ForecastSettings::FileName()
{
    return UserConfigFolder() + QStringLiteral("/velmora2/velmora2.conf");
}

ForecastSettings ForecastSettings::Read()
{
    const SettingsFile file = SettingsFile::Read(FileName());
    const auto value
        = [&file](const QString &key, const QString &otherwise) { return file.Value(key).value_or(otherwise); };
    ForecastSettings settings;
    settings.ForecastHost = value(QStringLiteral("ForecastHost"), QStringLiteral("api.openweathermap.org"));
    settings.ForecastApiKey = value(QStringLiteral("ForecastApiKey"), {});

    if (!IsUsableKey(settings.ForecastApiKey)) {
        if (IsUsableKey(settings.ForecastApiKey.toLower()))
            settings.KeyInCapitals = settings.ForecastApiKey.toLower();
        settings.UnusableKeyInFile = !settings.ForecastApiKey.isEmpty();
        settings.ForecastApiKey.clear();
    }
    settings.ServiceAddress = serviceAddress(QStringLiteral("ForecastHost"), settings.ForecastHost);
    settings.GeocodingAddress
        = serviceAddress(QStringLiteral("GeocodingHost"),
                         value(QStringLiteral("GeocodingHost"), QStringLiteral("geocoding-api.open-meteo.com")));
    settings.OpenMeteoAddress = serviceAddress(
        QStringLiteral("OpenMeteoHost"), value(QStringLiteral("OpenMeteoHost"), QStringLiteral("api.open-meteo.com")));

    bool ok = false;
    const int seconds = value(QStringLiteral("TimeoutSeconds"), QStringLiteral("30")).toInt(&ok);
    if (!ok || seconds < 1 || seconds > 600)
        throw Exception(
            QStringLiteral("The TimeoutSeconds setting in %1 is not a number from 1 to 600").arg(FileName()));
    settings.Timeout = std::chrono::seconds(seconds);

    const QString source = value(QStringLiteral("ForecastSource"), QStringLiteral("auto"));
    if (!sources().contains(source))
        throw Exception(
            QStringLiteral("The ForecastSource setting in %1 is not one of auto, daily, 3hour and open-meteo")
                .arg(FileName()));
    settings.Source = sources().value(source);
    return settings;
}

void ForecastSettings::StoreApiKey(const QString &key, const TransferWait &wait)
{
    storeSetting(QStringLiteral("ForecastApiKey"), key, QStringLiteral("The key"), wait);
}

void ForecastSettings::StoreOpenMeteoSource(const TransferWait &wait)
{
    storeSetting(QStringLiteral("ForecastSource"), SourceName(ForecastSource::OpenMeteo),
                 QStringLiteral("The choice of Open-Meteo"), wait);
}

QString SourceName(ForecastSource source)
{
    return sources().key(source);
}

bool IsUsableKey(const QString &key)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{32}")));
    return form.match(key).hasMatch();
}

qint64 LargestAnswer(ForecastEndpoint endpoint)
{
    const bool openMeteo = endpoint == ForecastEndpoint::PlaceSearch || endpoint == ForecastEndpoint::OpenMeteo;
    return openMeteo ? 1 << 20 : 4 << 20;
}

QString RequestUrl(const ForecastSettings &settings, ForecastEndpoint endpoint, const QString &place)
{
    // The place goes to the service exactly as typed: percent-encoded as UTF-8, so that no
    // character of it (blank, "&", "#", "=") can change the query.
    if (endpoint == ForecastEndpoint::PlaceSearch)
        return settings.GeocodingAddress + QStringLiteral("/v1/search?") + placeSearchQuery(place)
            + QStringLiteral("&language=nl&format=json");
    const QString path = endpoint == ForecastEndpoint::Daily ? QStringLiteral("/data/2.5/forecast/daily?q=")
                                                             : QStringLiteral("/data/2.5/forecast?q=");
    const QString count = endpoint == ForecastEndpoint::Daily ? QStringLiteral("&cnt=3") : QString();
    return settings.ServiceAddress + path + QString::fromLatin1(QUrl::toPercentEncoding(place))
        + QStringLiteral("&mode=xml&units=metric") + count + QStringLiteral("&lang=nl&APPID=")
        + settings.ForecastApiKey;
}

bool RefusedKeys::Contains(const ForecastSettings &settings) const
{
    return refused_.contains(serviceAndKey(settings));
}

void RefusedKeys::Add(const ForecastSettings &settings)
{
    refused_.insert(serviceAndKey(settings));
}

QString OpenMeteoUrl(const ForecastSettings &settings, const QString &latitude, const QString &longitude)
{
    return settings.OpenMeteoAddress + QStringLiteral("/v1/forecast?latitude=")
        + QString::fromLatin1(QUrl::toPercentEncoding(latitude)) + QStringLiteral("&longitude=")
        + QString::fromLatin1(QUrl::toPercentEncoding(longitude))
        + QStringLiteral("&daily=weather_code,temperature_2m_max,temperature_2m_min,wind_speed_10m_max"
                         "&wind_speed_unit=ms&timezone=auto&forecast_days=7");
}

ForecastEndpoint FirstEndpoint(const ForecastSettings &settings, const RefusedKeys &refusedByDaily)
{
    switch (settings.Source) {
    case ForecastSource::OpenMeteo:
        return ForecastEndpoint::PlaceSearch;
    case ForecastSource::Daily:
        return ForecastEndpoint::Daily;
    case ForecastSource::ThreeHour:
        return ForecastEndpoint::ThreeHour;
    case ForecastSource::Auto:
        break;
    }
    return refusedByDaily.Contains(settings) ? ForecastEndpoint::ThreeHour : ForecastEndpoint::Daily;
}

bool FallsBackToThreeHour(const ForecastSettings &settings, ForecastEndpoint asked, const DownloadResult &result)
{
    return settings.Source == ForecastSource::Auto && asked == ForecastEndpoint::Daily && RefusesKey(asked, result);
}

bool ServiceUnreachable(const DownloadResult &result)
{
    if (result.status == DownloadStatus::HttpError)
        return result.httpStatus >= 500 || result.httpStatus == 429;
    static constexpr int withoutAnswer[] = {CURLE_COULDNT_RESOLVE_PROXY, CURLE_COULDNT_RESOLVE_HOST,
                                            CURLE_COULDNT_CONNECT,       CURLE_OPERATION_TIMEDOUT,
                                            CURLE_GOT_NOTHING,           CURLE_SEND_ERROR,
                                            CURLE_RECV_ERROR};
    return result.status == DownloadStatus::TransferFailed && std::ranges::count(withoutAnswer, result.curlCode) > 0;
}

bool RefusesKey(ForecastEndpoint asked, const DownloadResult &result)
{
    return (asked == ForecastEndpoint::Daily || asked == ForecastEndpoint::ThreeHour)
        && result.status == DownloadStatus::HttpError && result.httpStatus == 401;
}

namespace {
// The pattern that finds echoes of `apiKey` (see MaskKey).
QRegularExpression echoesOf(const QString &apiKey)
{
    // Each character of the key as itself or percent-encoded (a letter in either case), with
    // any white space or characters a text shows as nothing (Unicode's default-ignorable code
    // points: zero-width space, soft hyphen, U+034F, U+3164 …) between.
    QString pattern;
    for (const QChar c : apiKey) {
        if (!pattern.isEmpty())
            pattern += QStringLiteral("[\\s\\p{DI}]*");
        pattern += QStringLiteral("(?:%1|%%2|%%3)")
                       .arg(QRegularExpression::escape(c))
                       .arg(c.toLower().unicode(), 2, 16, QChar(u'0'))
                       .arg(c.toUpper().unicode(), 2, 16, QChar(u'0'));
    }
    return QRegularExpression(
        pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}
} // namespace

QString MaskKey(const QString &text, const QString &apiKey)
{
    // Every echo of the key (in other letters, percent-encoded, split) is at least as long as
    // the key: a shorter text, as most values are, needs no search.
    if (apiKey.isEmpty() || text.size() < apiKey.size())
        return text;
    // Made anew only for another key: compiling the pattern costs far more than using it, and
    // a click masks several texts with the same key.
    thread_local QString key;
    thread_local QRegularExpression echo;
    if (key != apiKey) {
        echo = echoesOf(apiKey);
        key = apiKey;
    }
    return QString(text).replace(echo, QStringLiteral("********"));
}

namespace {
QString folded(const QString &text)
{
    QString letters = text.normalized(QString::NormalizationForm_KD).toCaseFolded();
    letters.removeIf([](QChar c) { return !c.isLetterOrNumber(); });
    return letters;
}
} // namespace

bool HoldsKey(const QString &text, const QString &apiKey)
{
    return !apiKey.isEmpty() && (MaskKey(text, apiKey) != text || folded(text).contains(folded(apiKey)));
}

QString OutsideText(const QString &text, const QString &apiKey)
{
    constexpr qsizetype longest = 500;
    QString shown = MaskKey(text, apiKey);
    if (shown.size() <= longest)
        return shown;
    shown.truncate(shown.at(longest - 1).isHighSurrogate() ? longest - 1 : longest);
    return shown + u'…';
}

SystemError DescribeFailure(const DownloadResult &result, const QString &apiKey, ForecastEndpoint asked)
{
    SystemError error {EIO, OutsideText(result.text, apiKey)};
    if (result.status == DownloadStatus::TransferFailed)
        error.code = result.curlCode;
    if (result.status != DownloadStatus::HttpError)
        return error;
    error.code = result.httpStatus;
    const QString message = OutsideText(serviceMessage(result.errorBody).trimmed(), apiKey);
    if (!message.isEmpty())
        error.text += QStringLiteral(": ") + message;
    if (RefusesKey(asked, result)) {
        const QString why = asked == ForecastEndpoint::Daily
            ? QStringLiteral(". Its daily forecast is only open to keys whose plan includes it; free keys are refused "
                             "there.")
            : QStringLiteral(": the key is not valid, or not active yet (a new key can take up to two hours to work).");
        error.text += QStringLiteral("\n\nThe forecast service refused the key ForecastApiKey in %1%2")
                          .arg(ForecastSettings::FileName(), why);
    }
    return error;
}

QString NotAForecast(const QByteArray &answer, const QString &apiKey)
{
    const QString text = OutsideText(serviceMessage(answer).trimmed(), apiKey);
    if (!text.isEmpty())
        return QStringLiteral("The forecast service answered: %1").arg(text);
    return QStringLiteral("The forecast service's answer is not a forecast");
}
