// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "main_mvc.h"

#include "core/chosen_places.h"
#include "core/daily.h"
#include "core/forecast_request.h"
#include "core/forecast_store.h"
#include "core/forecast_words.h"
#include "core/open_meteo.h"
#include "core/platform/data_files.h"
#include "core/platform/download.h"
#include "core/platform/exception.h"
#include "core/platform/interface.h"
#include "core/platform/logging.h"
#include "core/platform/xml_node.h"
#include "key_dialog.h"
#include "notify_window.h"
#include "place_dialog.h"
#include "widgets/platform/accessibility.h"
#include "widgets/platform/application.h"
#include "widgets/platform/busy.h"
#include "widgets/platform/label.h"
#include "widgets/platform/message_box.h"

#include <algorithm>

TForm1 *Form1 = nullptr;

namespace {
// The controls of the forecast window that show one forecast day.
struct DayRow
{
    TLabel *lblDay;
    TImage *wImageDay;
    TLabel *lblwConDay;
    TLabel *lblwMinTempDay;
    TLabel *lblwMaxTempDay;
    TLabel *lblwWindDay;
};

// The folder in the data folders where the package installs the pictures (/usr/share/velmora2).
const QString dataFolder = QStringLiteral("velmora2");

// U+00A4, a blank and a capital C, as the forecast window has always shown temperatures.
const QString temperatureSuffix = QStringLiteral("\u00A4 C");
} // namespace

TForm1::TForm1(QWidget *Owner) : TForm(Owner), XMLWeatherData(new TXMLDocument(this))
{
    setupUi(this);
    btnGetWeatherData->OnClick = [this](QObject *Sender) { btnGetWeatherDataClick(Sender); };
    Loaded();
    // The places of the forecasts stored at earlier clicks, offered as the user types.
    StoredPlaces = ForecastStore::Places();
    edtwCity->SetSuggestions(StoredPlaces);
}

void TForm1::btnGetWeatherDataClick(QObject *)
{
    // 1. A place name longer than 260 characters is refused, and the request goes out with an
    //    empty one.
    if (edtwCity->GetTextLen() > 260) {
        ShowMessage(QStringLiteral("The entered city is wrong!"));
        edtwCity->Clear();
    }

    // 2. The request: the settings, with the key asked for when they hold none (or the choice
    //    to go on without one, through Open-Meteo), and the typed place. Without either
    //    nothing is asked of anyone. A stored key that the service refused everywhere is
    //    offered for replacing first; Annuleren then asks with it as before (a new key may
    //    just not be active yet).
    ForecastSettings settings = ForecastSettings::Read();
    const bool refused = !settings.ForecastApiKey.isEmpty() && RefusedEverywhere.Contains(settings);
    if (settings.Source != ForecastSource::OpenMeteo && (settings.ForecastApiKey.isEmpty() || refused)) {
        const TKeyDialog::Problem problem = refused ? TKeyDialog::RefusedKeyProblem()
            : settings.UnusableKeyInFile            ? TKeyDialog::UnusableKeyProblem(ForecastSettings::FileName())
                                                    : TKeyDialog::Problem();
        const std::optional<TKeyDialog::Answer> chosen = TKeyDialog::Ask(this, problem);
        if (!chosen && !refused)
            throw EAbort();
        // Another program storing into the settings file at the same moment is waited for
        // as a download is: the windows keep painting, and Escape gives up.
        if (chosen && chosen->withoutKey) {
            ForecastSettings::StoreOpenMeteoSource(RunWhileBusy);
            settings.Source = ForecastSource::OpenMeteo;
        } else if (chosen) {
            ForecastSettings::StoreApiKey(chosen->key, RunWhileBusy);
            settings.ForecastApiKey = chosen->key;
        }
    }
    // A place that holds the key (pasted into the wrong field) goes to no service, whichever
    // is asked: the key is sent only where it belongs, and shown nowhere.
    // A form of the key that masking cannot find in the text masks the whole place.
    const QString place = edtwCity->Text();
    if (const QString &withheld = settings.KeyToWithhold(); HoldsKey(place, withheld)) {
        const QString shown
            = MaskKey(place, withheld) != place ? OutsideText(place, withheld) : QStringLiteral("********");
        throw Exception(QStringLiteral("The place \"%1\" holds your key of the forecast service; Velmora 2 does not "
                                       "send it as a place")
                            .arg(shown));
    }

    // 3. The answer, into XMLWeatherData. Where the service cannot be reached, the boxes as
    //    ever, then the forecast stored for the place at an earlier click, if there is one.
    const bool openMeteo = settings.Source == ForecastSource::OpenMeteo;
    QString storedAs = place;
    QByteArray answer;
    CouldNotReach = false;
    try {
        answer = openMeteo ? DownloadOpenMeteoForecast(place, settings, storedAs) : DownloadForecast(place, settings);
    } catch (...) {
        if (!CouldNotReach)
            throw;
        Application->HandleException();
        ShowStoredForecast(storedAs, settings);
        return;
    }

    // 4. The forecast window, and the forecast stored as it shows it.
    const QByteArray shown = ShowForecast(answer, QString(), settings);
    ForecastStore::KeepInBackground({storedAs, SourceName(settings.Source), Clock(), shown});
    StoredPlaces = ForecastStore::WithPlace(StoredPlaces, storedAs);
    edtwCity->SetSuggestions(StoredPlaces);
}

QByteArray TForm1::ShowForecast(const QByteArray &Answer, const QString &StoredLine, const ForecastSettings &Settings)
{
    // Its caption from the document's place name (outside text, so masked and cut like any),
    // then a row for each of the first three days. Every value is reached anew from the
    // document element.
    const Ref<IXMLweatherdataType> weatherdata = BindWeatherData(XMLWeatherData);
    if (!weatherdata)
        throw Exception(NotAForecast(Answer, Settings.ForecastApiKey));
    const QString &key = Settings.ForecastApiKey;
    const QString placeName = OutsideText(weatherdata->Location()->Name(), key);
    Form2->SetCaption(QStringLiteral("Het Weer in ") + placeName);
    Form2->lblCredit->setVisible(Settings.Source == ForecastSource::OpenMeteo);
    Form2->lblStored->setText(StoredLine);
    Form2->lblStored->setVisible(!StoredLine.isEmpty());
    // What a screen reader says of the whole window when it opens, and reads by say all: a
    // sentence a day, made as the rows are filled, after the place.
    QStringList description;
    Form2->SetSpokenContent(QString());

    const DayRow rows[] = {
        {Form2->lblDay1, Form2->wImageDay1, Form2->lblwConDay1, Form2->lblwMinTempDay1, Form2->lblwMaxTempDay1,
         Form2->lblwWindDay1},
        {Form2->lblDay2, Form2->wImageDay2, Form2->lblwConDay2, Form2->lblwMinTempDay2, Form2->lblwMaxTempDay2,
         Form2->lblwWindDay2},
        {Form2->lblDay3, Form2->wImageDay3, Form2->lblwConDay3, Form2->lblwMinTempDay3, Form2->lblwMaxTempDay3,
         Form2->lblwWindDay3},
    };
    // A stored forecast from an earlier day has fewer days left than rows.
    const int days = StoredLine.isEmpty() ? 3 : std::min(3, weatherdata->Forecast()->Count());
    for (int i = 0; i < 3; ++i) {
        const DayRow &row = rows[i];
        if (i >= days) {
            for (TLabel *label :
                 {row.lblDay, row.lblwConDay, row.lblwMinTempDay, row.lblwMaxTempDay, row.lblwWindDay}) {
                label->SetCaption(QString());
                label->setAccessibleName(QString());
            }
            row.wImageDay->Picture()->Clear();
            continue;
        }
        // a. The day-or-night letter: the third character of the condition code, if any.
        const QString dayOrNight = weatherdata->Forecast()->Time(i)->Symbol()->Var().mid(2, 1);
        // b. The condition number.
        const int number = weatherdata->Forecast()->Time(i)->Symbol()->Number();
        // c. The picture's name.
        const QString iconName = QString::number(number) + dayOrNight;
        // d. The window shows from the first row on.
        if (i == 0)
            Form2->Show();
        // e. The weekday.
        row.lblDay->SetCaption(WeekdayName(weatherdata->Forecast()->Time(i)->Day()));
        // f. The picture: in the current folder as ever, else beside the program or where it
        //    is installed, so that it is found also when a desktop menu starts the program.
        const QString picture = QStringLiteral("WeatherIconsBMP/") + iconName + QStringLiteral(".bmp");
        row.wImageDay->Picture()->LoadFromFile(LocateDataFile(dataFolder, picture));
        // g.-j. The condition, the lowest and highest temperature and the wind speed, texts
        //       from outside (the key masked, cut); for a screen reader the numbers are said in
        //       Dutch words (the picture is decorative to it: the condition says the same).
        const QString condition = OutsideText(weatherdata->Forecast()->Time(i)->Symbol()->Name(), key);
        row.lblwConDay->SetCaption(condition);
        const QString lowest = OutsideText(weatherdata->Forecast()->Time(i)->Temperature()->Min(), key);
        row.lblwMinTempDay->SetCaption(lowest + temperatureSuffix);
        row.lblwMinTempDay->setAccessibleName(SpokenLowest(lowest));
        const QString highest = OutsideText(weatherdata->Forecast()->Time(i)->Temperature()->Max(), key);
        row.lblwMaxTempDay->SetCaption(highest + temperatureSuffix);
        row.lblwMaxTempDay->setAccessibleName(SpokenHighest(highest));
        const QString wind = OutsideText(weatherdata->Forecast()->Time(i)->WindSpeed()->Mps(), key);
        row.lblwWindDay->SetCaption(wind + QStringLiteral(" mps"));
        row.lblwWindDay->setAccessibleName(SpokenWindSpeed(wind));
        description << SpokenDay(row.lblDay->Caption(), condition, lowest, highest, wind);
    }
    // The place's country when the document names one, read without adding it when not.
    const Ref<IXMLNode> countryNode = weatherdata->Location()->ChildNodes()->FindNode(QStringLiteral("country"));
    const QString country = countryNode ? OutsideText(countryNode->Text(), key) : QString();
    description.prepend(SpokenPlace(placeName, country));
    // A stored forecast is said to be one first.
    QString spoken = description.join(QStringLiteral(". ")) + u'.';
    if (!StoredLine.isEmpty())
        spoken.prepend(StoredLine + u' ');
    Form2->SetSpokenContent(spoken);
    return ShownDocument(Answer, key);
}

void TForm1::ShowStoredForecast(const QString &Place, const ForecastSettings &Settings)
{
    const std::optional<StoredForecast> stored = ForecastStore::Find(Place, SourceName(Settings.Source));
    const QByteArray days = stored ? DaysFromToday(stored->document, Clock()) : QByteArray();
    if (days.isEmpty())
        return;
    // The store's files are outside input, read as an answer is.
    try {
        XMLWeatherData->LoadFromXML(days);
        ShowForecast(days, StoredForecastLine(stored->fetched), Settings);
    } catch (const Exception &e) {
        qCWarning(lcStore) << "the stored forecast cannot be shown:" << e.Message();
        Form2->hide();
    }
}

QByteArray TForm1::DownloadForecast(const QString &Place, const ForecastSettings &Settings)
{
    const ServiceAnswer answer = FetchServiceForecast(Place, Settings, RefusedByDaily, Clock(), RunWhileBusy);
    Fetched(answer.answer);
    if (RefusesKey(answer.endpoint, answer.answer.result))
        RefusedEverywhere.Add(Settings);
    ReportDownloadFailure(answer.answer.result, Settings.ForecastApiKey, answer.endpoint);
    // A failed download left the file empty, so this raises and ends the click.
    XMLWeatherData->LoadFromXML(answer.answer.text);
    return answer.answer.text;
}

QByteArray TForm1::DownloadOpenMeteoForecast(const QString &Place, const ForecastSettings &Settings, QString &StoredAs)
{
    // Its forecast, asked only once the place is known, as a document of the daily forecast's
    // shape. No key is sent to Open-Meteo; the one in the file is still masked in every message.
    const FoundPlace place = OpenMeteoPlace(Place, Settings, StoredAs);
    const FetchedAnswer forecast = Fetched(FetchAnswer(OpenMeteoUrl(Settings, place.latitude, place.longitude),
                                                       ForecastEndpoint::OpenMeteo, Settings, RunWhileBusy));
    if (ReportDownloadFailure(forecast.result, Settings.ForecastApiKey, ForecastEndpoint::OpenMeteo))
        throw EAbort();
    QByteArray daily = OpenMeteoToDaily(forecast.text, place);
    XMLWeatherData->LoadFromXML(daily);
    return daily;
}

FoundPlace TForm1::OpenMeteoPlace(const QString &Place, const ForecastSettings &Settings, QString &StoredAs)
{
    // A failed search ends the click after its box; Annuleren in the choice among places
    // ends it without one.
    const QString &key = Settings.ForecastApiKey;
    const PlaceLookup lookup = LookUpPlace(Place, Settings, RunWhileBusy);
    StoredAs = lookup.storedAs;
    if (lookup.search && ReportDownloadFailure(Fetched(*lookup.search).result, key, ForecastEndpoint::PlaceSearch))
        throw EAbort();
    if (lookup.place)
        return *lookup.place;
    QStringList rows;
    for (const FoundPlace &place : lookup.choices)
        rows << OutsideText(PlaceRow(place), key);
    const std::optional<int> chosen = TPlaceDialog::Ask(this, Place, rows);
    if (!chosen)
        throw EAbort();
    const FoundPlace &place = lookup.choices[size_t(*chosen)];
    ChosenPlaces::Remember(Place, place);
    StoredAs = NarrowedPlaceName(place);
    return place;
}

bool TForm1::ReportDownloadFailure(const DownloadResult &Result, const QString &ApiKey, ForecastEndpoint Asked)
{
    switch (Result.status) {
    case DownloadStatus::Ok:
        return false;
    case DownloadStatus::OutOfMemory:
        ShowMessage(QStringLiteral("Buffer length invalid, or insufficient memory"));
        break;
    case DownloadStatus::InvalidUrl:
        ShowMessage(QStringLiteral("URL is invalid"));
        break;
    case DownloadStatus::RedirectRefused:
        // Said once, in words: the empty answer is no forecast to complain about as well.
        ShowSystemError(DescribeFailure(Result, ApiKey, Asked));
        throw EAbort();
    case DownloadStatus::Cancelled:
        // The user gave up on the request (Escape), or the program is ending: nothing to show;
        // a screen reader, whose user cannot see the busy pointer go, is told.
        AnnounceToScreenReader(this, QStringLiteral("Weerbericht opvragen afgebroken"));
        throw EAbort();
    case DownloadStatus::HttpError:
    case DownloadStatus::TransferFailed:
    case DownloadStatus::WriteFailed:
        ShowSystemError(DescribeFailure(Result, ApiKey, Asked));
        break;
    }
    return true;
}

FetchedAnswer TForm1::Fetched(FetchedAnswer Answer)
{
    if (Answer.fileError.code != 0) {
        // Without a file there is nothing to download into, to load or to show: the click
        // ends here, silently after the box.
        ShowSystemError(Answer.fileError);
        throw EAbort();
    }
    CouldNotReach = ServiceUnreachable(Answer.result);
    return Answer;
}

void TForm1::ShowSystemError(const SystemError &Error)
{
    if (Error.code == 0)
        return;
    const QString text = Error.text.isEmpty() ? QStringLiteral("Unknown system error %1").arg(Error.code) : Error.text;
    ShowMessageBox({QMessageBox::Warning, QStringLiteral("System Error"), text, this});
}

QString TForm1::WeekdayName(const QString &Day)
{
    return DutchWeekdayOfDay(Day);
}
