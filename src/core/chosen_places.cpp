// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/chosen_places.h"

#include "core/platform/logging.h"
#include "core/platform/user_files.h"

#include "json_tree.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace {
// Keeps a most-recent-first list of chosen places in one JSON file and answers lookups from it.
// Find and Remember both start at readChoices, which reads and checks the whole file on every
// call, so nothing is cached between calls. Remember changes that list in memory and writes all of
// it back, through the same member table the reader uses. One entry out of form empties the whole
// list, so a later Remember starts again from its own choice alone.
struct Choice
{
    QString typed; ///< folded
    FoundPlace place;
};

// The members of a choice in the file, each a string: the text typed, folded, and the place's.
constexpr const char *typedMember = "typed";
// Drives both reading and writing, so the two sides agree on the format. A member added here is at
// once required of files already on disk: one without it is ignored as a whole.
constexpr struct
{
    const char *name;
    QString FoundPlace::*field;
} placeMembers[] = {
    {"name", &FoundPlace::name},
    {"country_code", &FoundPlace::countryCode},
    {"latitude", &FoundPlace::latitude},
    {"longitude", &FoundPlace::longitude},
    {"admin1", &FoundPlace::admin1},
    {"country", &FoundPlace::country},
    {"feature_code", &FoundPlace::featureCode},
};

// The longest text of a place kept, far above what the windows show of one (500 characters).
constexpr qsizetype longestText = 1000;

// A coordinate as a URL may carry it: a plain decimal number within `limit`.
bool isCoordinate(const QString &text, double limit)
{
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]{1,3}(\\.[0-9]{1,12})?$"));
    return plain.match(text).hasMatch() && std::abs(text.toDouble()) <= limit;
}

// The choices of the file, most recent first; none for a file that is missing or not usable.
std::vector<Choice> readChoices()
{
    using Kind = JsonTree::Kind;
    const QString fileName = ChosenPlaces::FileName();
    const FileContent content = ReadRegularFile(fileName, ChosenPlaces::MaxSize);
    const auto ignored = [&fileName](const QString &why) {
        qCWarning(lcPlaces) << "the chosen places in" << fileName << "are ignored:" << why;
        return std::vector<Choice>();
    };
    if (!content.error.isEmpty())
        return ignored(content.error);
    // No bytes and no error is the quiet case: an empty list without a log line.
    if (!content.bytes)
        return {};
    const JsonTree tree(*content.bytes);
    if (!tree.Error().isEmpty())
        return ignored(QStringLiteral("it is not JSON (%1)").arg(tree.Error()));
    const JsonTree::Value list = tree.Root().member("chosen");
    // An empty array is accepted and gives no choices; 100 entries pass, 101 lose the whole list.
    if (list.kind() != Kind::Array || list.size() > ChosenPlaces::MaxPlaces)
        return ignored(QStringLiteral("it holds no list of at most %1 choices").arg(ChosenPlaces::MaxPlaces));
    std::vector<Choice> choices;
    for (JsonTree::Value entry = list.first(); entry.kind() != Kind::Missing; entry.moveNext()) {
        Choice choice;
        const JsonTree::Value typed = entry.member(typedMember);
        // Folded again although Remember writes it folded, so that an entry edited by hand still
        // compares equal in Find.
        choice.typed = FoldedPlaceName(QString::fromUtf8(typed.text()));
        bool strings = typed.kind() == Kind::String;
        for (const auto &[name, field] : placeMembers) {
            const JsonTree::Value value = entry.member(name);
            strings = strings && value.kind() == Kind::String;
            choice.place.*field = QString::fromUtf8(value.text());
        }
        // The admin, country and feature texts may be empty but must be present as strings; the
        // name, the typed text and both coordinates must have content.
        if (!strings || choice.typed.isEmpty() || choice.place.name.isEmpty()
            || !isCoordinate(choice.place.latitude, 90) || !isCoordinate(choice.place.longitude, 180))
            return ignored(QStringLiteral("a choice is not a name with its place"));
        choices.push_back(std::move(choice));
    }
    return choices;
}
} // namespace

QString ChosenPlaces::FileName()
{
    return UserStateFolder() + QStringLiteral("/velmora2/chosen-places.json");
}

std::optional<FoundPlace> ChosenPlaces::Find(const QString &typed)
{
    const QString folded = FoldedPlaceName(typed);
    for (const Choice &choice : readChoices()) {
        if (choice.typed == folded)
            return choice.place;
    }
    return std::nullopt;
}

void ChosenPlaces::Remember(const QString &typed, const FoundPlace &place)
{
    std::vector<Choice> choices = readChoices();
    const QString folded = FoldedPlaceName(typed);
    // The earlier choice for this text goes first, so choosing again moves it to the front instead
    // of leaving two entries.
    std::erase_if(choices, [&folded](const Choice &choice) { return choice.typed == folded; });
    // Its texts as far as anything shows them: the names of a place are outside text.
    FoundPlace shortened = place;
    for (const auto &[name, field] : placeMembers)
        (shortened.*field).truncate(longestText);
    choices.insert(choices.begin(), Choice {folded, shortened});
    // The insertion can make 101 entries, which readChoices would reject; the cut drops the last,
    // oldest one.
    if (choices.size() > size_t(MaxPlaces))
        choices.resize(size_t(MaxPlaces));
    QJsonArray list;
    for (const Choice &choice : choices) {
        QJsonObject entry {{QLatin1String(typedMember), choice.typed}};
        for (const auto &[name, field] : placeMembers)
            entry.insert(QLatin1String(name), choice.place.*field);
        list.append(entry);
    }
    const QByteArray content = QJsonDocument(QJsonObject {{QStringLiteral("chosen"), list}}).toJson();
    const QString fileName = FileName();
    // Holds the first reason for failing; each later step runs only while it is empty, so the
    // folder is ready before the file is written.
    QString failed = content.size() > MaxSize ? QStringLiteral("the file would grow too large") : QString();
    if (failed.isEmpty())
        failed = MakePrivateFolder(QFileInfo(fileName).path());
    if (failed.isEmpty())
        failed = WriteWholeFile(fileName, content);
    if (!failed.isEmpty())
        qCWarning(lcPlaces) << "the place chosen cannot be kept in" << fileName << ":" << failed;
}
