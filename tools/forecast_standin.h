// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

/// A stand-in for the forecast service, listening on 127.0.0.1 only, for tests and demos. It
/// answers /data/2.5/forecast/daily and /data/2.5/forecast (forty 3-hour steps from the next
/// 3-hour mark) like the real service: a plausible forecast for any place (the same place gives
/// the same forecast on the same day, dates from the place's today), and the service's error answers for a
/// wrong key (401), an unknown place (404: a name without a letter) and a malformed query (400).
/// With the free plan the daily forecast refuses the key, as the real one does. It also answers
/// Open-Meteo's /v1/search and /v1/forecast (see open_meteo_standin.h), which need no key. It
/// can be told to misbehave, and to send Open-Meteo's errors.
class ForecastStandIn
{
public:
    enum class Behaviour {
        Normal,
        Slow, ///< answers only after a minute
        Delayed, ///< answers as usual after two seconds
        Reset, ///< closes the connection before the body
        Oversized, ///< a 5 MiB answer
        Truncated, ///< a forecast cut off halfway
        NotXml, ///< a plain-text answer with status 200
        Empty, ///< status 200 with an empty body
        ServerError, ///< status 500 with the service's JSON error body
        Redirect, ///< a redirect to an FTP address
    };

    /// The plan of the key it accepts.
    enum class Plan {
        Paid, ///< both forecasts
        Free, ///< the 3-hour forecast only: the daily one answers 401
    };

    /// One request as the stand-in received it.
    struct Request
    {
        QByteArray target; ///< path and query, as sent
        QMap<QString, QString> params; ///< the query, decoded
    };

    /// Accepts requests made with `apiKey`.
    explicit ForecastStandIn(const QString &apiKey);
    /// Stops listening, also while a slow answer is pending.
    ~ForecastStandIn();
    ForecastStandIn(const ForecastStandIn &) = delete;
    ForecastStandIn &operator=(const ForecastStandIn &) = delete;

    /// Starts listening on 127.0.0.1:`port` (0: a free port) and returns the port, or 0 when
    /// it cannot listen.
    int Start(int port = 0);
    /// "127.0.0.1:<port>", the value for the ForecastHost setting.
    QString Host() const;

    void SetBehaviour(Behaviour behaviour);
    void SetPlan(Plan plan);
    /// Accepts requests made with `apiKey` from now on, and no others.
    void SetApiKey(const QString &apiKey);
    /// Answers every good request for a forecast (the service's, or Open-Meteo's) with
    /// `document` and HTTP `status` instead of a forecast of its own; an empty document goes
    /// back to the stand-in's forecasts.
    void ServeDocument(const QByteArray &document, int status = 200);
    /// Answers as at the moment `now` from now on: the forecasts' first day, their numbers and
    /// the first 3-hour step follow it, so that a test sees the same answers on any day. An
    /// invalid time (the default) follows the clock.
    void ServeAt(const QDateTime &now);
    /// Answers Open-Meteo's requests with its error answer of HTTP `status` (400, 429 or 503);
    /// 0 answers them as usual again.
    void SetOpenMeteoError(int status);
    /// Answers Open-Meteo's place search with `answer` (HTTP 200) instead of its own; an empty
    /// one goes back to the stand-in's search.
    void ServeSearch(const QByteArray &answer);
    /// The requests received so far, oldest first.
    QList<Request> Requests() const;

    /// The forecast the stand-in gives for `place` with `days` days from `firstDay`, in
    /// `units` ("metric", "imperial" or "standard") and `lang` ("nl" Dutch, else English).
    static QByteArray ForecastXml(const QString &place, const QDate &firstDay, int days, const QString &units,
                                  const QString &lang);

    /// The 3-hour forecast the stand-in gives for `place`: `steps` steps of three hours from
    /// `firstStep` (UTC), in metric units and `lang` ("nl" Dutch, else English).
    static QByteArray ThreeHourXml(const QString &place, const QDateTime &firstStep, int steps, const QString &lang);

    /// Names of the behaviours, for the command line: "normal", "slow", "delayed", "reset", "oversized",
    /// "truncated", "not-xml", "empty", "server-error", "redirect".
    static const QMap<QString, Behaviour> &BehaviourNames();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
