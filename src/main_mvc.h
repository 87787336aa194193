// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include "core/forecast_request.h"
#include "core/forecast_service.h"
#include "core/open_meteo.h"
#include "core/platform/system_error.h"
#include "core/platform/xml_document.h"
#include "forms/ui_TForm1.h"
#include "widgets/platform/form.h"

#include <QDateTime>

#include <functional>

/// The main window, where the user types a place and asks for its forecast, and the home of
/// the forecast controller: the button's click handler and the routines it uses.
class TForm1 : public TForm, public Ui::TForm1
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *Owner = nullptr);

    /// The forecast document last loaded into it; a load that fails leaves the one before.
    TXMLDocument *XMLWeatherData;

    /// The forecast controller, run by a click on btnGetWeatherData (its OnClick): asks the
    /// service for the typed place's forecast and shows it in the forecast window.
    void btnGetWeatherDataClick(QObject *Sender);

    /// The controller's clock, in UTC: the moment a forecast was fetched, the day a 3-hour
    /// forecast and a stored one start from. Tests set their own.
    std::function<QDateTime()> Clock = &QDateTime::currentDateTimeUtc;

private:
    /// Asks the service for `Place`'s forecast, reporting download failures in boxes, and loads
    /// the answer into XMLWeatherData: the daily forecast, or the 3-hour forecast folded into
    /// days when the key is refused at the daily one (see ForecastSource). An answer that holds
    /// no XML raises. Returns the answer as loaded.
    QByteArray DownloadForecast(const QString &Place, const ForecastSettings &Settings);
    /// Shows the document in XMLWeatherData, loaded from `Answer`, in the forecast window, with
    /// a line that says what it is, if any (`StoredLine`), and returns what the window shows as
    /// a daily document (ShownDocument). A fresh forecast fills the three rows; a stored one
    /// (`StoredLine` not empty) fills those it has days for and leaves the others empty.
    QByteArray ShowForecast(const QByteArray &Answer, const QString &StoredLine, const ForecastSettings &Settings);
    /// After the boxes of a click that could not reach the service: shows the forecast stored
    /// for `Place` from the source of `Settings`, from today on, if one is stored; one that
    /// cannot be shown costs a log line.
    void ShowStoredForecast(const QString &Place, const ForecastSettings &Settings);
    /// Asks Open-Meteo for the forecast of `Place` (see OpenMeteoPlace), each answer in a
    /// temporary file of its own, and loads it, as a document of the daily forecast's shape,
    /// into XMLWeatherData. A failed download ends the click after its box; an answer that is
    /// not Open-Meteo's raises. Returns the document as loaded. `StoredAs` becomes the name
    /// the forecast is stored under: the chosen place's narrowed form where it came from a
    /// choice among places.
    QByteArray DownloadOpenMeteoForecast(const QString &Place, const ForecastSettings &Settings, QString &StoredAs);
    /// The place Open-Meteo's search finds for `Place`: the one chosen before for the same name;
    /// else of its results the one whose name `Place` is, or the best match where none is
    /// (a narrowed place: always the best); where several places have the name, the one the user
    /// chooses (TPlaceDialog), kept for the next time (ChosenPlaces). A failed search ends the
    /// click after its box, Annuleren without one; a search that finds nothing raises.
    /// `StoredAs` as for DownloadOpenMeteoForecast.
    FoundPlace OpenMeteoPlace(const QString &Place, const ForecastSettings &Settings, QString &StoredAs);
    /// Shows the box for a failed download of `Asked` and returns true; false for a download
    /// that succeeded. A cancelled download (Escape, or the program ending) raises EAbort.
    bool ReportDownloadFailure(const DownloadResult &Result, const QString &ApiKey, ForecastEndpoint Asked);
    /// Takes in an answer fetched (FetchAnswer): one for which no temporary file could be made
    /// ends the click after a box that says why; notes in CouldNotReach whether the download
    /// could not reach the service.
    FetchedAnswer Fetched(FetchedAnswer Answer);
    /// Shows the error's text in a "System Error" box owned by this window; nothing for code 0.
    void ShowSystemError(const SystemError &Error);
    /// The Dutch weekday of a day written "YYYY-MM-DD"; raises "'DD-MM-YYYY' is not a valid
    /// date" (the text as rebuilt) when it names no date.
    QString WeekdayName(const QString &Day);

    /// The service and key pairs whose key the daily forecast refused in this run, so that the
    /// next click of such a key asks the 3-hour forecast at once.
    RefusedKeys RefusedByDaily;
    /// The pairs whose key the service refused at every endpoint the click asked, so that the
    /// next click of such a key offers to replace it first.
    RefusedKeys RefusedEverywhere;
    /// The places of the stored forecasts, which the place field offers (ForecastStore::Places).
    QStringList StoredPlaces;
    /// Whether the click's last download could not reach the service (see ServiceUnreachable).
    bool CouldNotReach = false;
};

/// The one main window, created first at start-up.
extern TForm1 *Form1;
