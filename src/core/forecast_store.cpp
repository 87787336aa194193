// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/forecast_store.h"

#include "core/forecast_service.h"
#include "core/forecast_words.h"
#include "core/open_meteo.h"
#include "core/platform/logging.h"
#include "core/platform/user_files.h"

#include "daily_text.h"
#include "json_tree.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// The members of a stored file, each a string.
constexpr const char *placeMember = "place";
constexpr const char *sourceMember = "source";
constexpr const char *fetchedMember = "fetched";
constexpr const char *documentMember = "document";

// The moment of a fetch as the file writes it: UTC, to the second.
constexpr const char *momentFormat = "yyyy-MM-ddTHH:mm:ssZ";

// More than the store ever holds: a folder filled by something else is not read to its end.
constexpr int mostFilesLooked = 4 * ForecastStore::MaxPlaces;

const QString fileNames = QStringLiteral("forecast-*.json");

// One file for each place and source: named after them, so that a second forecast of
// the same replaces the first, whoever writes it.
QString fileNameFor(const StoredForecast &forecast)
{
    const QByteArray which = (forecast.source + u'\n' + FoldedPlaceName(forecast.place)).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(which, QCryptographicHash::Sha256).toHex().left(32);
    return ForecastStore::FolderName() + QStringLiteral("/forecast-") + QString::fromLatin1(hash)
        + QStringLiteral(".json");
}

// Whether `document` is a daily document as ShownDocument makes it: what the forecast window
// reads of it cannot fail (a date that is one, a condition's number and picture code).
bool isShownDocument(const QByteArray &document)
{
    pugi::xml_document xml;
    if (!xml.load_buffer(document.constData(), size_t(document.size())))
        return false;
    const pugi::xml_node weatherdata = xml.child("weatherdata");
    if (!weatherdata.child("location").child("name"))
        return false;
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,4}$"));
    static const QRegularExpression picture(QStringLiteral("^([0-9]{2}[dn])?$"));
    for (const pugi::xml_node day : weatherdata.child("forecast").children("time")) {
        const pugi::xml_node symbol = day.child("symbol");
        if (!IsIsoDate(day.attribute("day").value())
            || !number.match(QString::fromUtf8(symbol.attribute("number").value())).hasMatch()
            || !picture.match(QString::fromUtf8(symbol.attribute("var").value())).hasMatch())
            return false;
    }
    return true;
}

// The forecast in the store's file `fileName`; nothing, with a log line, for a file that cannot
// be read or is not one the store wrote; nothing, without one, where there is no such file.
std::optional<StoredForecast> readStored(const QString &fileName)
{
    const FileContent content = ReadRegularFile(fileName, ForecastStore::MaxSize);
    if (!content.error.isEmpty()) {
        qCWarning(lcStore) << "the stored forecast" << fileName << "is ignored:" << content.error;
        return std::nullopt;
    }
    std::optional<StoredForecast> forecast = content.bytes ? ForecastStore::Read(*content.bytes) : std::nullopt;
    if (content.bytes && !forecast)
        qCWarning(lcStore) << "the stored forecast" << fileName << "is ignored: it is not one the program wrote";
    return forecast;
}

// The forecasts of the files in the store's folder (at most mostFilesLooked of them), with their
// files' names; bad ones as nothing.
struct KeptFile
{
    QString fileName;
    std::optional<StoredForecast> forecast;
};

std::vector<KeptFile> keptFiles()
{
    std::vector<KeptFile> kept;
    QDirIterator files(ForecastStore::FolderName(), {fileNames}, QDir::Files | QDir::Hidden | QDir::System);
    while (files.hasNext() && kept.size() < size_t(mostFilesLooked)) {
        const QString fileName = files.next();
        kept.push_back({fileName, readStored(fileName)});
    }
    // The most recent first, the bad ones last.
    std::ranges::stable_sort(kept, [](const KeptFile &a, const KeptFile &b) {
        return a.forecast && (!b.forecast || a.forecast->fetched > b.forecast->fetched);
    });
    return kept;
}

// The forecast being kept on a thread of its own (KeepInBackground), which every other use of
// the store waits for.
std::mutex pendingMutex;
std::jthread pending;

void finishPending()
{
    const std::lock_guard lock(pendingMutex);
    if (pending.joinable())
        pending.join();
}

void keep(const StoredForecast &forecast)
{
    if (FoldedPlaceName(forecast.place).isEmpty())
        return; // (nothing that could be asked for again)
    const QJsonObject entry {
        {QLatin1String(placeMember), forecast.place},
        {QLatin1String(sourceMember), forecast.source},
        {QLatin1String(fetchedMember), forecast.fetched.toUTC().toString(QLatin1String(momentFormat))},
        {QLatin1String(documentMember), QString::fromUtf8(forecast.document)}};
    const QByteArray content = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    const QString fileName = fileNameFor(forecast);
    const bool replacing = QFileInfo::exists(fileName);
    QString failed = content.size() > ForecastStore::MaxSize
        ? QStringLiteral("it would be larger than %1 KiB").arg(ForecastStore::MaxSize / 1024)
        : MakePrivateFolder(ForecastStore::FolderName());
    if (failed.isEmpty())
        failed = WriteWholeFile(fileName, content);
    if (!failed.isEmpty()) {
        qCWarning(lcStore) << "the forecast cannot be stored in" << fileName << ":" << failed;
        return;
    }
    // A new place: the places fetched longest ago (and files that are not forecasts) make room.
    if (replacing)
        return;
    const std::vector<KeptFile> kept = keptFiles();
    for (size_t i = ForecastStore::MaxPlaces; i < kept.size(); ++i) {
        if (kept[i].fileName != fileName && !QFile::remove(kept[i].fileName))
            qCWarning(lcStore) << "the stored forecast" << kept[i].fileName << "cannot be removed";
    }
}
} // namespace

QString ForecastStore::FolderName()
{
    return UserCacheFolder() + QStringLiteral("/velmora2");
}

std::optional<StoredForecast> ForecastStore::Read(const QByteArray &content)
{
    using Kind = JsonTree::Kind;
    const JsonTree tree(content);
    StoredForecast forecast;
    bool strings = tree.Root().kind() == Kind::Object;
    const auto text = [&](const char *name) {
        const JsonTree::Value value = tree.Root().member(name);
        strings = strings && value.kind() == Kind::String;
        return QString::fromUtf8(value.text());
    };
    forecast.place = text(placeMember);
    forecast.source = text(sourceMember);
    const QString fetched = text(fetchedMember);
    forecast.document = text(documentMember).toUtf8();
    forecast.fetched = QDateTime::fromString(fetched, QLatin1String(momentFormat));
    forecast.fetched.setTimeZone(QTimeZone::utc());
    if (!strings || FoldedPlaceName(forecast.place).isEmpty() || !forecast.fetched.isValid()
        || forecast.fetched.toString(QLatin1String(momentFormat)) != fetched || !isShownDocument(forecast.document))
        return std::nullopt;
    return forecast;
}

void ForecastStore::Keep(const StoredForecast &forecast)
{
    finishPending();
    keep(forecast);
}

void ForecastStore::KeepInBackground(const StoredForecast &forecast)
{
    finishPending();
    const std::lock_guard lock(pendingMutex);
    try {
        pending = std::jthread([forecast] { keep(forecast); });
    } catch (const std::system_error &) {
        keep(forecast); // (no thread to be had: at once)
    }
}

std::optional<StoredForecast> ForecastStore::Find(const QString &place, const QString &source)
{
    finishPending();
    std::optional<StoredForecast> forecast = readStored(fileNameFor({place, source, {}, {}}));
    if (!forecast)
        return std::nullopt;
    // (A file of another place's name, copied over this one's, is not this place's.)
    if (FoldedPlaceName(forecast->place) != FoldedPlaceName(place) || forecast->source != source)
        return std::nullopt;
    return forecast;
}

QStringList ForecastStore::Places()
{
    finishPending();
    QStringList places;
    QStringList folded;
    for (const KeptFile &file : keptFiles()) {
        if (file.forecast && !folded.contains(FoldedPlaceName(file.forecast->place))) {
            places << file.forecast->place;
            folded << FoldedPlaceName(file.forecast->place);
        }
    }
    return places;
}

QStringList ForecastStore::WithPlace(QStringList places, const QString &place)
{
    const QString folded = FoldedPlaceName(place);
    places.removeIf([&folded](const QString &kept) { return FoldedPlaceName(kept) == folded; });
    places.prepend(place);
    return places.mid(0, MaxPlaces);
}

QByteArray ShownDocument(const QByteArray &document, const QString &apiKey)
{
    pugi::xml_document source;
    if (!source.load_buffer(document.constData(), size_t(document.size())))
        return {};
    const pugi::xml_node weatherdata = source.child("weatherdata");
    if (!weatherdata)
        return {};
    const auto shown = [&apiKey](const char *text) { return OutsideText(QString::fromUtf8(text), apiKey).toUtf8(); };
    pugi::xml_document kept;
    pugi::xml_node root = kept.append_child("weatherdata");
    pugi::xml_node location = root.append_child("location");
    for (const char *name : {"name", "country", "timezone"}) {
        if (const pugi::xml_node text = weatherdata.child("location").child(name))
            location.append_child(name).text().set(shown(text.child_value()).constData());
    }
    pugi::xml_node forecast = root.append_child("forecast");
    int days = 0;
    for (const pugi::xml_node day : weatherdata.child("forecast").children("time")) {
        if (days++ == 3)
            break;
        pugi::xml_node time = forecast.append_child("time");
        time.append_attribute("day").set_value(shown(day.attribute("day").value()).constData());
        const auto copy = [&](const char *element, std::initializer_list<const char *> attributes) {
            pugi::xml_node to = time.append_child(element);
            for (const char *attribute : attributes)
                to.append_attribute(attribute).set_value(
                    shown(day.child(element).attribute(attribute).value()).constData());
        };
        copy("symbol", {"number", "name", "var"});
        copy("windSpeed", {"mps"});
        copy("temperature", {"min", "max"});
    }
    return WrittenXml(kept);
}

QByteArray DaysFromToday(const QByteArray &document, const QDateTime &now)
{
    pugi::xml_document xml;
    if (!xml.load_buffer(document.constData(), size_t(document.size())))
        return {};
    const pugi::xml_node weatherdata = xml.child("weatherdata");
    bool known = false;
    const int offset = QString::fromUtf8(weatherdata.child("location").child_value("timezone")).toInt(&known);
    // (An offset beyond any place's is no offset.)
    const QDate today = now.toUTC().addSecs(known && std::abs(offset) <= 18 * 3600 ? offset : 0).date();
    pugi::xml_node forecast = weatherdata.child("forecast");
    for (pugi::xml_node day = forecast.child("time"); day;) {
        const pugi::xml_node next = day.next_sibling("time");
        if (QDate::fromString(QString::fromUtf8(day.attribute("day").value()), Qt::ISODate) < today)
            forecast.remove_child(day);
        day = next;
    }
    return forecast.child("time") ? WrittenXml(xml) : QByteArray();
}

QString StoredForecastLine(const QDateTime &fetched)
{
    static const char *const months[] = {"januari", "februari", "maart",     "april",   "mei",      "juni",
                                         "juli",    "augustus", "september", "oktober", "november", "december"};
    const QDateTime local = fetched.toLocalTime();
    return QStringLiteral("Opgeslagen weerbericht van %1 %2 %3 %4; de weerdienst was niet bereikbaar.")
        .arg(DutchWeekdayName(local.date()))
        .arg(local.date().day())
        .arg(QLatin1String(months[local.date().month() - 1]), local.time().toString(QStringLiteral("HH:mm")));
}
