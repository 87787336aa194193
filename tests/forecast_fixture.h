// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include "core/daily.h"
#include "forecast_standin.h"
#include "main_mvc.h"
#include "notify_window.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

/// The program's two windows, new for each fixture, asking a stand-in forecast service on
/// 127.0.0.1, with a settings file and a temporary folder of their own, and the message boxes
/// recorded.
class ForecastFixture
{
public:
    static inline const QString apiKey = QStringLiteral("0123456789abcdef0123456789abcdef");
    /// The moment the stand-in serves, whatever the day the test runs on: a winter's day whose
    /// forecasts hold the edge cases of the spoken numbers ("1,0 graad").
    static inline const QDateTime servedAt = QDateTime(QDate(2027, 1, 3), QTime(15, 30), QTimeZone::utc());

    ForecastFixture() : service(apiKey), previousTmpdir_(qgetenv("TMPDIR"))
    {
        Form1 = &main;
        Form2 = &forecast;
        UseSettingsFolder(config.path());
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        service.ServeAt(servedAt);
        service.Start();
        WriteSettings(service.Host(), apiKey);
    }
    ~ForecastFixture()
    {
        qputenv("TMPDIR", previousTmpdir_);
        Form1 = nullptr;
        Form2 = nullptr;
    }
    ForecastFixture(const ForecastFixture &) = delete;
    ForecastFixture &operator=(const ForecastFixture &) = delete;

    /// Writes the program's settings file; an empty value leaves its setting out.
    void WriteSettings(const QString &host, const QString &key, int timeoutSeconds = 0,
                       const QString &source = {}) const
    {
        QString text = QStringLiteral("[General]\n");
        if (!host.isEmpty())
            text += QStringLiteral("ForecastHost=%1\n").arg(host);
        if (!key.isEmpty())
            text += QStringLiteral("ForecastApiKey=%1\n").arg(key);
        if (timeoutSeconds > 0)
            text += QStringLiteral("TimeoutSeconds=%1\n").arg(timeoutSeconds);
        if (!source.isEmpty())
            text += QStringLiteral("ForecastSource=%1\n").arg(source);
        writeFile(ForecastSettings::FileName(), text.toUtf8());
    }

    /// Writes settings that ask Open-Meteo, at the stand-in, without a key.
    void UseOpenMeteo() const
    {
        writeFile(ForecastSettings::FileName(),
                  QStringLiteral("[General]\nForecastSource=open-meteo\nGeocodingHost=%1\nOpenMeteoHost=%1\n")
                      .arg(service.Host())
                      .toUtf8());
    }

    /// Types `place` into the place field and clicks the button, as the user does.
    void Ask(const QString &place) const
    {
        Form1->edtwCity->setText(place);
        QTest::mouseClick(Form1->btnGetWeatherData, Qt::LeftButton);
    }

    /// The "vm*.tmp" files in the temporary folder.
    QStringList TempFiles() const
    {
        return QDir(temp.path()).entryList({QStringLiteral("vm*.tmp")}, QDir::Files, QDir::Name);
    }

    /// The paths of the requests the service received, without their queries, oldest first.
    QStringList RequestPaths() const
    {
        QStringList paths;
        for (const ForecastStandIn::Request &request : service.Requests())
            paths << QString::fromLatin1(request.target.left(request.target.indexOf('?')));
        return paths;
    }

    /// The texts of the recorded boxes with the given icon.
    QStringList Boxes(QMessageBox::Icon icon) const
    {
        QStringList texts;
        for (const MessageBoxContent &box : boxes.boxes)
            if (box.icon == icon)
                texts << box.text;
        return texts;
    }

    TForm1 main;
    TForm2 forecast;
    QTemporaryDir config;
    QTemporaryDir temp;
    ForecastStandIn service;
    RecordedMessageBoxes boxes;

private:
    QByteArray previousTmpdir_;
};
