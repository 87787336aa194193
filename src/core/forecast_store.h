// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// The last good forecasts, kept so that a place's forecast can still be shown, marked with its
// age, when the service cannot be reached.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

/// A forecast as the store keeps it: what the forecast window showed, and where it came from.
struct StoredForecast
{
    /// The place as typed, or the chosen place's narrowed form (NarrowedPlaceName).
    QString place;
    /// The ForecastSource setting it was asked with ("auto", "daily", "3hour", "open-meteo").
    QString source;
    /// When it was fetched (UTC, to the second).
    QDateTime fetched;
    /// The daily document, as ShownDocument makes it.
    QByteArray document;
};

/// The store: one file per place and source in velmora2/ of the user's cache folder
/// (see UserCacheFolder), the folder and the files for the user alone, each file written whole
/// or not at all; at most MaxPlaces files, the one fetched longest ago removed first; each at
/// most MaxSize bytes. Two programs storing at once keep both forecasts, or for one place the
/// later. Every file is outside input: one that cannot be read, or is not what the program
/// writes, is ignored with a log line in "velmora2.store", and the next forecast of its place
/// replaces it. A store that cannot be written costs a log line, nothing else.
namespace ForecastStore {
constexpr int MaxPlaces = 20;
constexpr qint64 MaxSize = 64 * 1024;

QString FolderName();
/// Keeps `forecast`, in place of the one kept for its place and source; nothing for a place of
/// blanks only.
void Keep(const StoredForecast &forecast);
/// Keeps `forecast` as Keep does, on a thread of its own, so that the windows do not wait for
/// the disk; the store's other functions wait for it to end first. At once where no thread
/// can be started.
void KeepInBackground(const StoredForecast &forecast);
/// The forecast kept for `place` (compared as FoldedPlaceName folds) and `source`.
std::optional<StoredForecast> Find(const QString &place, const QString &source);
/// The places kept, the most recently fetched first, each once.
QStringList Places();
/// `places` as Places() gives them once `place` has been kept: `place` first, each once, at
/// most MaxPlaces. (Reading them again costs more than the rest of keeping a forecast.)
QStringList WithPlace(QStringList places, const QString &place);
/// The store's reading of one file's content: the forecast, or nothing when it is not one.
std::optional<StoredForecast> Read(const QByteArray &content);
} // namespace ForecastStore

/// The part of a daily forecast `document` that the forecast window shows, as a document of the
/// same shape: the place's name, country and UTC offset, and of the first three days their date,
/// condition (number, text, picture code), lowest and highest temperature and wind; every text as
/// OutsideText gives it (`apiKey` masked, cut). Empty for a text that is not such a document.
QByteArray ShownDocument(const QByteArray &document, const QString &apiKey);

/// The days of the daily `document` from the place's today on, at the moment `now`: its dates are
/// the place's own, whose offset from UTC the document's location gives ("timezone", in seconds;
/// UTC where it gives none). Empty when it has no such day.
QByteArray DaysFromToday(const QByteArray &document, const QDateTime &now);

/// The line that marks a stored forecast, its fetch's moment in the user's local time: "Opgeslagen
/// weerbericht van zondag 3 januari 15:30; de weerdienst was niet bereikbaar."
QString StoredForecastLine(const QDateTime &fetched);
