#pragma once

// Open-Meteo's answers as the stand-in service gives them: its place search and its daily
// forecast, in the shapes and with the errors of the real service.

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

/// An answer: HTTP status and JSON body.
struct OpenMeteoAnswer
{
    int status = 200;
    QByteArray body;
};

/// The place search for the query `params` (name, count): one place per name, with Dutch
/// words and "(demo)" after the name, the country from "Place, CC" when given, else NL;
/// nothing found for a name of fewer than two characters or without a letter.
OpenMeteoAnswer OpenMeteoSearch(const QMap<QString, QString> &params);

/// The daily forecast for the query `params` (latitude, longitude, forecast_days): days from
/// the place's local today at `now`, weather codes spread over Open-Meteo's table, numbers
/// with and without decimals, and now and then a null, the same for the same place and day.
OpenMeteoAnswer OpenMeteoForecast(const QMap<QString, QString> &params, const QDateTime &now);

/// Open-Meteo's error answer with HTTP `status` (400, 429, 503) and its usual reason.
OpenMeteoAnswer OpenMeteoError(int status);
