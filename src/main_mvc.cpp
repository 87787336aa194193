#include "main_mvc.h"

#include "platform/download.h"
#include "platform/message_box.h"
#include "platform/temp_file.h"

#include <QUrl>

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *Owner) : TForm(Owner), XMLWeatherData(new TXMLDocument(this))
{
    setupUi(this);
    Loaded();
}

void TForm1::btnGetWeatherDataClick(QObject *)
{
    // 1. A place name longer than 260 characters is refused, and the request goes out with an
    //    empty one.
    if (edtwCity->GetTextLen() > 260) {
        ShowMessage(QStringLiteral("The entered city is wrong!"));
        edtwCity->Clear();
    }

    // 2. The request. The place goes to the service exactly as typed: percent-encoded as
    //    UTF-8, so that no character of it (blank, "&", "#", "=") can change the query.
    const ForecastSettings settings = ForecastSettings::Read();
    const QString URL = QStringLiteral("http://") + settings.ForecastHost + QStringLiteral("/data/2.5/forecast/daily?q=")
                        + QString::fromLatin1(QUrl::toPercentEncoding(edtwCity->Text()))
                        + QStringLiteral("&mode=xml&units=metric&cnt=3&lang=nl&APPID=") + settings.ForecastApiKey;

    // 3. The answer, into XMLWeatherData.
    DownloadForecast(URL, settings);
}

void TForm1::DownloadForecast(const QString &URL, const ForecastSettings &Settings)
{
    // Linux shows no critical-error boxes of its own, so there is no error mode to set.
    const NewTempFile temporary = CreateTempFile(QStringLiteral("vm"));
    if (temporary.error.code != 0) {
        ShowSystemError(temporary.error);
        return; // without a file there is nothing to download into or to load
    }

    DownloadLimits limits;
    limits.timeout = Settings.Timeout;
    limits.connectTimeout = std::min(limits.connectTimeout, Settings.Timeout);
    const DownloadResult result = UrlDownloadToFile(URL, temporary.path, limits);
    switch (result.status) {
    case DownloadStatus::OutOfMemory:
        ShowMessage(QStringLiteral("Buffer length invalid, or insufficient memory"));
        break;
    case DownloadStatus::InvalidUrl:
        ShowMessage(QStringLiteral("URL is invalid"));
        break;
    case DownloadStatus::Ok:
        break;
    case DownloadStatus::Failed:
        ShowSystemError(DescribeFailure(result, Settings.ForecastApiKey));
        break;
    }

    // A failed download left the file empty, so this raises and ends the click.
    XMLWeatherData->LoadFromFile(temporary.path);

    // The download keeps no internet cache, so no cache entry is left to remove.
}

void TForm1::ShowSystemError(const SystemError &Error)
{
    if (Error.code == 0)
        return;
    const QString text = Error.text.isEmpty() ? QStringLiteral("Unknown system error %1").arg(Error.code) : Error.text;
    ShowMessageBox({QMessageBox::Warning, QStringLiteral("System Error"), text, this});
}
