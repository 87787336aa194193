#include "forecast_service.h"

#include "platform/exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <pugixml.hpp>

namespace {
QSettings settingsFile()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("velmora2"),
                     QStringLiteral("velmora2"));
}

// The service sends its error message as XML (<ClientError><message>…) or as JSON
// ({"cod":401,"message":"…"}), whatever mode was asked.
QString serviceMessage(const QByteArray &body)
{
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (json.isObject())
        return json.object().value(QLatin1String("message")).toString();
    pugi::xml_document xml;
    if (xml.load_buffer(body.constData(), size_t(body.size())))
        return QString::fromUtf8(xml.document_element().child_value("message"));
    return {};
}
} // namespace

QString ForecastSettings::FileName()
{
    return settingsFile().fileName();
}

ForecastSettings ForecastSettings::Read()
{
    const QSettings file = settingsFile();
    ForecastSettings settings;
    settings.ForecastHost
        = file.value(QStringLiteral("ForecastHost"), QStringLiteral("api.openweathermap.org")).toString();
    settings.ForecastApiKey = file.value(QStringLiteral("ForecastApiKey")).toString();

    static const QRegularExpression key(QStringLiteral("^[0-9a-f]{32}$"));
    if (!key.match(settings.ForecastApiKey).hasMatch()) {
        throw Exception(QStringLiteral("No usable key for the forecast service is set. Put the line "
                                       "ForecastApiKey=<your key: 32 characters 0-9 and a-f> under [General] in %1")
                            .arg(FileName()));
    }
    // A host name or address with an optional port, nothing that could change the request.
    static const QRegularExpression host(QStringLiteral(R"(^([A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$)"));
    if (!host.match(settings.ForecastHost).hasMatch())
        throw Exception(
            QStringLiteral("The ForecastHost setting in %1 is not a host name with an optional port").arg(FileName()));

    bool ok = false;
    const int seconds = file.value(QStringLiteral("TimeoutSeconds"), 30).toInt(&ok);
    if (!ok || seconds < 1 || seconds > 600)
        throw Exception(
            QStringLiteral("The TimeoutSeconds setting in %1 is not a number from 1 to 600").arg(FileName()));
    settings.Timeout = std::chrono::seconds(seconds);
    return settings;
}

SystemError DescribeFailure(const DownloadResult &result, const QString &apiKey)
{
    SystemError error = result.error;
    const QString message = serviceMessage(result.errorBody).trimmed();
    if (!message.isEmpty())
        error.text += QStringLiteral(": ") + message;
    if (error.code == 401) {
        error.text
            += QStringLiteral("\n\nThe forecast service refused the key ForecastApiKey in %1. Its daily "
                              "forecast is only open to keys whose plan includes it; free keys are refused there.")
                   .arg(ForecastSettings::FileName());
    }
    if (!apiKey.isEmpty())
        error.text.replace(apiKey, QStringLiteral("********"));
    return error;
}

QString NotAForecast(IXMLDocument &answer)
{
    const Ref<IXMLNode> element = answer.DocumentElement();
    const Ref<IXMLNode> message = element ? element->ChildNodes()->FindNode(QStringLiteral("message")) : nullptr;
    const QString text = message ? message->Text().trimmed() : QString();
    if (!text.isEmpty())
        return QStringLiteral("The forecast service answered: %1").arg(text);
    return QStringLiteral("The forecast service's answer is not a forecast");
}
