// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// A stand-in forecast service on 127.0.0.1, for trying the program without the internet or a key.

#include "forecast_standin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <csignal>
#include <iostream>
#include <string>
#include <thread>

// Turns the command line into settings for a ForecastStandIn, starts it, prints its address and
// then stays in the event loop. The options are checked together before the service is made; a bad
// one prints the help and gives status 2, a port that cannot be had gives 1. A second thread reads
// behaviour names from standard input meanwhile and passes them on through SetBehaviour(), which
// takes the service's lock.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Serves a demo forecast, daily and in 3-hour steps, and Open-Meteo's place search and "
                       "daily forecast, on 127.0.0.1."));
    options.addHelpOption();
    options.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                       QStringLiteral("port"), QStringLiteral("0")});
    options.addOption({QStringLiteral("key"), QStringLiteral("The API key to accept (32 hexadecimal characters)."),
                       QStringLiteral("key")});
    options.addOption(
        {QStringLiteral("misbehave"),
         QStringLiteral(
             "normal, slow, delayed, reset, oversized, truncated, not-xml, empty, server-error or redirect."),
         QStringLiteral("how"), QStringLiteral("normal")});
    options.addOption({QStringLiteral("open-meteo-error"),
                       QStringLiteral("Answer Open-Meteo's requests with its error 400, 429 or 503."),
                       QStringLiteral("status"), QStringLiteral("0")});
    options.addOption({QStringLiteral("plan"),
                       QStringLiteral("The key's plan: paid (both forecasts) or free (the daily one answers 401)."),
                       QStringLiteral("plan"), QStringLiteral("paid")});
    options.addOption({QStringLiteral("now"),
                       QStringLiteral("Serve as at this moment (ISO 8601, such as 2027-01-03T15:30:00Z) instead of "
                                      "the clock's: the same forecasts on any day."),
                       QStringLiteral("moment")});
    // Ends the program by itself on --help or an unknown option, so nothing below runs then.
    options.process(application);

    QTextStream err(stderr);
    const auto behaviour = ForecastStandIn::BehaviourNames().constFind(options.value(QStringLiteral("misbehave")));
    const QString plan = options.value(QStringLiteral("plan"));
    const int openMeteoError = options.value(QStringLiteral("open-meteo-error")).toInt();
    // Without --now this is an invalid moment, which makes the service use the clock. That is why
    // validity is tested only when the option is set.
    const QDateTime now = QDateTime::fromString(options.value(QStringLiteral("now")), Qt::ISODate);
    // The test against constEnd() must stay ahead of the *behaviour below, which needs a name that
    // was found.
    if (!options.isSet(QStringLiteral("key")) || behaviour == ForecastStandIn::BehaviourNames().constEnd()
        || (plan != QLatin1String("paid") && plan != QLatin1String("free"))
        || !QList<int> {0, 400, 429, 503}.contains(openMeteoError)
        || (options.isSet(QStringLiteral("now")) && !now.isValid())) {
        err << options.helpText();
        return 2;
    }
    // All settings go in before Start(), so that the very first request is answered by them.
    ForecastStandIn service(options.value(QStringLiteral("key")));
    service.SetBehaviour(*behaviour);
    service.SetPlan(plan == QLatin1String("free") ? ForecastStandIn::Plan::Free : ForecastStandIn::Plan::Paid);
    service.SetOpenMeteoError(openMeteoError);
    service.ServeAt(now);
    if (service.Start(options.value(QStringLiteral("port")).toInt()) == 0) {
        err << "cannot listen on 127.0.0.1:" << options.value(QStringLiteral("port")) << Qt::endl;
        return 1;
    }
    // With port 0 the system chooses, and this line is how a caller learns the port. Qt::endl
    // flushes, so a script reading through a pipe gets it at once.
    QTextStream(stdout) << service.Host() << Qt::endl;

    // A line on standard input naming a behaviour switches to it, so that a script or a test
    // can make the service misbehave from one request to the next.
    std::thread commands([&service] {
        // The end of the input ends this loop, but not the service.
        for (std::string line; std::getline(std::cin, line);) {
            const auto named = ForecastStandIn::BehaviourNames().constFind(QString::fromStdString(line));
            if (named != ForecastStandIn::BehaviourNames().constEnd())
                service.SetBehaviour(*named);
            // Written after the switch, so a script that waits for "ok" knows its next request
            // meets the new behaviour.
            std::cout << (named != ForecastStandIn::BehaviourNames().constEnd() ? "ok" : "unknown") << std::endl;
        }
    });
    // getline() may block for good, and joining the thread would then keep the program from
    // ending.
    commands.detach();

    for (int signal : {SIGINT, SIGTERM})
        std::signal(signal, [](int) { QCoreApplication::quit(); });
    return application.exec();
}
