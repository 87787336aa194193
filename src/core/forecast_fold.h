// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

/// The 3-hour forecast `answer` (the service's /data/2.5/forecast document) folded into a
/// document of the daily forecast's shape: up to three days from the place's today, or from
/// tomorrow when fewer than four steps of today are left at `now`. The result is the same in
/// every time zone and locale. An answer that is not a 3-hour forecast document (not XML, an
/// error document) is returned unchanged, so that loading it fails as any such answer does;
/// a forecast without a single usable day raises an Exception.
QByteArray FoldThreeHourForecast(const QByteArray &answer, const QDateTime &now);

/// The message of the Exception raised for a forecast answer without a single usable day.
QString NoForecastDaysMessage();
