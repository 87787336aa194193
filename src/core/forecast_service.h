// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// The forecast service's contract: its settings, the URLs that ask it, its error answers, and
// which of its forecasts a click asks.

#include "core/platform/download.h"
#include "core/platform/system_error.h"
#include <QSet>
#include <QString>

#include <chrono>

/// What a click may ask: the forecast service's two forecasts, the daily one (paid plans only)
/// and the 5-day one in 3-hour steps (open to free keys too); and, without a key, Open-Meteo's
/// place search and its daily forecast.
enum class ForecastEndpoint { Daily, ThreeHour, PlaceSearch, OpenMeteo };

/// "ForecastSource": which forecast to ask.
enum class ForecastSource {
    Auto, ///< "auto": the daily one, and the 3-hour one for a key that the daily one refuses
    Daily, ///< "daily": the daily one only
    ThreeHour, ///< "3hour": the 3-hour one only
    OpenMeteo, ///< "open-meteo": Open-Meteo's daily forecast, without a key
};

/// Where the forecast service is and how it is asked: the settings, read from the one settings
/// file velmora2/velmora2.conf in the user's configuration folder ($XDG_CONFIG_HOME, else
/// ~/.config), in the grammar of SettingsFile.
struct ForecastSettings
{
    /// "ForecastHost": the service's host name, with a port if needed ("127.0.0.1:8080"), and
    /// optionally its scheme ("http://" or "https://"); api.openweathermap.org when not set.
    QString ForecastHost;
    /// "ForecastApiKey": the service's application key, 32 lowercase hexadecimal characters;
    /// empty when the file holds no usable key. A secret: it appears in no message.
    QString ForecastApiKey;
    /// Whether the file sets ForecastApiKey to something that is not a usable key.
    bool UnusableKeyInFile = false;
    /// The file's key in lowercase where the file writes it in capitals: unusable as written,
    /// but still the secret the user pasted; else empty.
    QString KeyInCapitals;
    /// "TimeoutSeconds": how long one request may take in all (30 when not set; connecting
    /// takes at most 10 of them).
    std::chrono::seconds Timeout {30};
    /// Scheme and host from ForecastHost: the scheme it names, else "https", but "http" for a
    /// loopback host (127.0.0.0/8, localhost, [::1]). For example "https://api.openweathermap.org".
    QString ServiceAddress;
    /// "ForecastSource": "auto" (when not set), "daily", "3hour" or "open-meteo".
    ForecastSource Source = ForecastSource::Auto;
    /// Scheme and host of Open-Meteo's place search, from "GeocodingHost" (read like
    /// ForecastHost; geocoding-api.open-meteo.com when not set).
    QString GeocodingAddress;
    /// Scheme and host of Open-Meteo's forecast, from "OpenMeteoHost" (read like ForecastHost;
    /// api.open-meteo.com when not set).
    QString OpenMeteoAddress;

    /// The key that no place may carry to a service: ForecastApiKey, else KeyInCapitals.
    const QString &KeyToWithhold() const { return ForecastApiKey.isEmpty() ? KeyInCapitals : ForecastApiKey; }

    /// Reads the settings. Raises an Exception naming the settings file when the file exists
    /// but cannot be read (see SettingsFile::Read), or the host, timeout or source is not usable.
    static ForecastSettings Read();
    /// Puts `key` into the settings file as ForecastApiKey, keeping every other line byte for
    /// byte, and replaces the file at once, readable by the user alone, waiting for another
    /// program's store through `wait` (see SettingsFile::Store). Raises "The key cannot be saved
    /// in F: REASON" when it cannot be written or does not read back as written; the old file is
    /// then unchanged. Raises EAbort when the wait was stopped.
    static void StoreApiKey(const QString &key, const TransferWait &wait = {});
    /// Puts ForecastSource=open-meteo into the settings file, as StoreApiKey puts the key;
    /// raises "The choice of Open-Meteo cannot be saved in F: REASON".
    static void StoreOpenMeteoSource(const TransferWait &wait = {});
    /// The settings file's path.
    static QString FileName();
};

/// The ForecastSource setting's value for `source` ("auto", "daily", "3hour", "open-meteo").
QString SourceName(ForecastSource source);

/// Whether `key` is a key of the service: 32 characters 0-9 and a-f.
bool IsUsableKey(const QString &key);

/// The largest answer of `endpoint` that is read, far above any real one (the forecast
/// service's sixteen days are about 10 KB, Open-Meteo's seven about 1 KB), so that an answer
/// of any size costs little memory and time: 4 MiB of the forecast service's XML, 1 MiB of
/// Open-Meteo's JSON.
qint64 LargestAnswer(ForecastEndpoint endpoint);

/// The URL that asks `endpoint` for `place` (sent as typed, percent-encoded as UTF-8): three
/// days of the daily forecast, all steps of the 3-hour one, or Open-Meteo's place search (in
/// Dutch) for "place" or "place, narrowing": its ten best matches (count=10) without a narrowing;
/// with one, its 100 best, narrowed by the service to a country code of two ASCII letters
/// (countryCode=XX, the place before the comma as name) or to an area named after the comma
/// (the whole text as name). Not for ForecastEndpoint::OpenMeteo, which asks for coordinates.
QString RequestUrl(const ForecastSettings &settings, ForecastEndpoint endpoint, const QString &place);

/// The URL that asks Open-Meteo for seven days of daily forecast (the first three whole ones
/// are shown) at `latitude`, `longitude` (numbers as Open-Meteo's place search wrote them), in
/// the place's own days, wind in m/s.
QString OpenMeteoUrl(const ForecastSettings &settings, const QString &latitude, const QString &longitude);

/// Service and key pairs (from the settings) whose key an endpoint refused.
class RefusedKeys
{
public:
    bool Contains(const ForecastSettings &settings) const;
    void Add(const ForecastSettings &settings);

private:
    QSet<QString> refused_;
};

/// The endpoint a click asks first: the one the source names; for "auto" the daily one,
/// unless it is known to refuse this key at this service.
ForecastEndpoint FirstEndpoint(const ForecastSettings &settings, const RefusedKeys &refusedByDaily);

/// Whether the answer of `asked` calls for asking the 3-hour endpoint instead: only when the
/// source is "auto" and the daily endpoint refused the key (HTTP 401).
bool FallsBackToThreeHour(const ForecastSettings &settings, ForecastEndpoint asked, const DownloadResult &result);

/// Whether a download could not reach the service: it ended without an answer (the host's name
/// not found, no connection, the time-out, the connection dropped) or with the service saying
/// that it cannot serve now (5xx, 429). Not for a certificate that fails its check, a refused
/// key, an unknown place or an answer that is not a forecast: those are no outage.
bool ServiceUnreachable(const DownloadResult &result);

/// Whether the forecast service refused the key (HTTP 401) in its answer to `asked`.
bool RefusesKey(ForecastEndpoint asked, const DownloadResult &result);

/// `text` with every echo of `apiKey` replaced by "********": the key as it is, in any letter
/// case, percent-encoded, and with blanks or default-ignorable characters between its characters.
QString MaskKey(const QString &text, const QString &apiKey);

/// Whether `text` holds `apiKey` in any of the forms MaskKey masks, or in any other form a
/// person may paste: the two compared once folded (compatibility decomposition, so that
/// fullwidth forms and accents come apart; case folding; every character that is neither a
/// letter nor a digit left out: groups with hyphens, dots between characters). False for an
/// empty key.
bool HoldsKey(const QString &text, const QString &apiKey);

/// A text from outside (the service's status line or message, a value of its answer) as it may
/// be shown: the key masked, cut after 500 characters with "…".
QString OutsideText(const QString &text, const QString &apiKey);

/// The "System Error" text for a failed download: the transfer's own text, or for an HTTP
/// error the status with the service's message from the body (its XML or JSON "message", or
/// Open-Meteo's "reason") when it sent one; for 401 at the forecast service also what a
/// refused key means at `asked`. Texts from outside as OutsideText gives them.
SystemError DescribeFailure(const DownloadResult &result, const QString &apiKey, ForecastEndpoint asked);

/// Why an answer is not a forecast: the service's own message when the answer is its error
/// document (its "message", XML or JSON, as OutsideText gives it), else a plain statement.
QString NotAForecast(const QByteArray &answer, const QString &apiKey);
