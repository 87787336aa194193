// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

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

/// The place search for the query `params` (name, count, countryCode) as the real one answers:
/// the part of the name before its first comma finds the places (a few names stand for several,
/// any other name with a letter for one made up in the Netherlands, "(demo)" after each name),
/// `count` keeps the best; then the part after the comma keeps those in an area of that name
/// (a province, a country in Dutch or English) and `countryCode` those in that country. Nothing
/// left: no "results". A count outside 1 to 100: HTTP 400.
OpenMeteoAnswer OpenMeteoSearch(const QMap<QString, QString> &params);

/// The place's own today at `now`: the stand-in's places are an hour ahead of UTC.
QDate PlaceToday(const QDateTime &now);

/// The daily forecast for the query `params` (latitude, longitude, forecast_days, 0 to 16,
/// default 7; else HTTP 400): days from the place's local today at `now`, weather codes spread
/// over Open-Meteo's table, temperatures with one decimal and wind with two as the real service
/// writes them, and for one place in eight a null on one day; the same for the same place and
/// day.
OpenMeteoAnswer OpenMeteoForecast(const QMap<QString, QString> &params, const QDateTime &now);

/// Open-Meteo's error answer with HTTP `status` (400, 429, 503) and its usual reason.
OpenMeteoAnswer OpenMeteoError(int status);
