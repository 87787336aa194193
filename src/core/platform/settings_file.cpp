// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/settings_file.h"

#include "core/platform/exception.h"
#include "core/platform/logging.h"
#include "core/platform/system_error.h"
#include "core/platform/user_files.h"
#include "file_lock.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Three bytes long: a view made from a literal leaves out the closing null, so Parse strips the
// mark alone.
constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

// What one line says under the file's grammar.
struct Entry
{
    // Nothing is the default, so an empty Entry stands for blank lines, comments and lines that
    // fit no form.
    enum Kind { Nothing, Group, Setting } kind = Nothing;
    QString name; ///< the group's or the setting's name
    QString value;
};

// Judges a line on its own, without knowing its group. Value and SetValue both walk the lines
// through it and track the group themselves, so reading and editing agree on which lines count.
Entry interpret(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#'))
        return {};
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        // For "[General]" the bracket closes at index 8, and mid(1, 7) gives "General". Without a
        // "]" the line means nothing, so the group before it goes on.
        return close < 0 ? Entry {} : Entry {Entry::Group, text.mid(1, close - 1).trimmed(), {}};
    }
    const qsizetype equals = text.indexOf(u'=');
    // The first "=" divides the line: "a=b=c" sets "a" to "b=c". An index of 0 would be a setting
    // without a name, -1 a line without "=".
    if (equals <= 0)
        return {};
    QString value = text.mid(equals + 1).trimmed();
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    // Blanks inside the quotes survive, since the trimming came before.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return {Entry::Setting, text.left(equals).trimmed(), value};
}

bool isGeneral(const QString &group)
{
    return group.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void cannotRead(const QString &fileName, const QString &reason)
{
    throw Exception(QStringLiteral("The settings file %1 cannot be read: %2").arg(fileName, reason));
}

// Reads the file; nothing when it does not exist (also when a folder on its path is a file).
std::optional<QByteArray> readRegularFile(const QString &fileName)
{
    FileContent content = ReadRegularFile(fileName, SettingsFile::MaxSize);
    if (!content.error.isEmpty())
        cannotRead(fileName, content.error);
    return std::move(content.bytes);
}
} // namespace

SettingsFile SettingsFile::Read(const QString &fileName)
{
    std::optional<QByteArray> content = readRegularFile(fileName);
    return content ? Parse(fileName, *content) : SettingsFile(fileName);
}

SettingsFile SettingsFile::Parse(const QString &fileName, QByteArray content)
{
    SettingsFile settings(fileName);
    // Another encoding's byte order mark: written as UTF-8 lines into it, the file would be
    // neither.
    for (const QByteArrayView mark :
         {QByteArrayView("\xFF\xFE"), QByteArrayView("\xFE\xFF"), QByteArrayView("\0\0\xFE\xFF", 4)}) {
        // The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 one, so the first entry
        // catches both. The last entry gives its length because it starts with null bytes.
        if (content.startsWith(mark))
            cannotRead(fileName, QStringLiteral("it is written in UTF-16 or UTF-32, not in UTF-8"));
    }
    if (content.startsWith(byteOrderMark)) {
        // Remembered so that Content can put the mark back; left in the text, it would become part
        // of the first line.
        settings.byteOrderMark_ = true;
        content.remove(0, byteOrderMark.size());
    }
    // Each byte goes into a line's text or its end, which lets Content rebuild the file exactly.
    // "a=1\r\nb=2" gives "a=1" with the end "\r\n", then "b=2" with an empty end; a closing line
    // end starts no further line.
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = start;
        while (end < content.size() && content.at(end) != '\n' && content.at(end) != '\r')
            ++end;
        qsizetype next = end;
        // "\r\n" must be taken as one end, or the "\n" would become an empty line of its own. A
        // "\r" as the last byte leaves mid() one byte long, so it counts as 1.
        if (next < content.size())
            next += content.mid(end, 2) == "\r\n" ? 2 : 1;
        settings.lines_.push_back({content.mid(start, end - start), content.mid(end, next - end)});
        start = next;
    }
    return settings;
}

std::optional<QString> SettingsFile::Value(const QString &key) const
{
    std::optional<QString> value;
    bool general = true;
    // Runs to the last line without stopping at a match, because a later setting overrides an
    // earlier one and a later "[General]" opens the general settings again.
    for (const Line &line : lines_) {
        const Entry entry = interpret(line.text);
        if (entry.kind == Entry::Group)
            general = isGeneral(entry.name);
        else if (general && entry.kind == Entry::Setting && entry.name == key)
            value = entry.value;
    }
    return value;
}

void SettingsFile::SetValue(const QString &key, const QString &value)
{
    // Written as it is, without quotes. A value such as " a" or "\"a\"" would therefore read back
    // as "a"; Store finds that out before it writes.
    const QByteArray setting = key.toUtf8() + '=' + value.toUtf8();
    QByteArray lineEnd = "\n";
    // New lines take the first line end found in the file, "\n" when it has none.
    for (const Line &line : lines_) {
        if (!line.end.isEmpty()) {
            lineEnd = line.end;
            break;
        }
    }
    bool general = true;
    bool set = false;
    std::optional<size_t> generalGroup;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Entry entry = interpret(lines_[i].text);
        if (entry.kind == Entry::Group) {
            general = isGeneral(entry.name);
            if (general && !generalGroup)
                generalGroup = i;
        } else if (general && entry.kind == Entry::Setting && entry.name == key) {
            // Goes on after a match, so that duplicates all hold the new value. Only the text is
            // replaced; the line keeps its own end.
            lines_[i].text = setting;
            set = true;
        }
    }
    if (set)
        return;
    if (generalGroup) {
        Line &group = lines_[*generalGroup];
        // A heading that is the last line may have no end. Without one, the setting would join it
        // as "[General]key=value", which reads as a heading alone.
        if (group.end.isEmpty())
            group.end = lineEnd;
        lines_.insert(lines_.begin() + qsizetype(*generalGroup) + 1, Line {setting, lineEnd});
    } else {
        // At the top, the new heading cannot cut another group in two. Lines that stood before any
        // group now come under "[General]" and so stay general settings.
        lines_.insert(lines_.begin(), {Line {"[General]", lineEnd}, Line {setting, lineEnd}});
    }
}

QByteArray SettingsFile::Content() const
{
    QByteArray content = byteOrderMark_ ? byteOrderMark.toByteArray() : QByteArray();
    for (const Line &line : lines_)
        content += line.text + line.end;
    return content;
}

QString SettingsFile::LockFileName(const QString &fileName)
{
    const QFileInfo file(fileName);
    const QString resolved = file.exists() ? file.canonicalFilePath() : QString();
    // Also guards against a file that vanishes between the two calls above, which leaves its
    // canonical path empty.
    if (!resolved.isEmpty())
        return resolved + QStringLiteral(".lock");
    // A file not made yet has no canonical path, so its folder's is used instead. Store makes the
    // folder before asking for this name, so that links in the folder's path can be resolved.
    const QString folder = QFileInfo(file.path()).canonicalFilePath();
    return (folder.isEmpty() ? file.path() : folder) + u'/' + file.fileName() + QStringLiteral(".lock");
}

SettingsFile::StoreResult SettingsFile::Store(const QString &fileName, const QString &key, const QString &value,
                                              const TransferWait &wait)
{
    // Noted here instead of raising inside the lambda, so that the stopped store is logged before
    // EAbort leaves.
    bool stopped = false;
    QString reason = [&]() -> QString {
        // A line end would end the setting there and make the rest another line.
        if (value.contains(u'\n') || value.contains(u'\r'))
            return QStringLiteral("the value holds a line end");
        // Comes before the lock, whose file lies in this folder.
        if (QString made = MakePrivateFolder(QFileInfo(fileName).path()); !made.isEmpty())
            return made;
        // A local of the lambda, so it lives until the last read below is done.
        const FileLock lock
            = FileLock::Take(LockFileName(fileName), std::chrono::milliseconds(LockWaitMilliseconds), wait);
        switch (lock.GetState()) {
        case FileLock::State::Held:
            break;
        case FileLock::State::NoLockFile:
            // The settings file itself may still be writable; a write that is not fails below
            // with the settings file's own reason.
            qCWarning(lcSettings) << "storing" << key << "in" << fileName << "without a lock:" << lock.Error();
            break;
        case FileLock::State::Failed:
            return lock.Error();
        case FileLock::State::TimedOut:
            return QStringLiteral("another program kept it locked for over %1 seconds")
                .arg(LockWaitMilliseconds / 1000);
        case FileLock::State::Stopped:
            stopped = true;
            return QStringLiteral("the wait for another program's lock was stopped");
        }
        // Read only after the wait for the lock: a text read earlier could miss another program's
        // store, and writing it back would undo that store. An Exception from here leaves Store
        // directly, past the logging below.
        const std::optional<QByteArray> before = readRegularFile(fileName);
        SettingsFile file = before ? Parse(fileName, *before) : SettingsFile(fileName);
        file.SetValue(key, value);
        // Never a file that the reader would then refuse, or that would read another value.
        const QByteArray content = file.Content();
        // Exactly 65536 bytes still pass, the same limit that reading applies.
        if (content.size() > MaxSize)
            return QStringLiteral("the file would grow larger than %1 KiB").arg(MaxSize / 1024);
        // A key that no longer reads as a setting gives no value at all, which also differs from
        // `value`.
        if (Parse(fileName, content).Value(key) != value)
            return QStringLiteral("it reads back another value");
        if (QString written = file.Write(content); !written.isEmpty())
            return written;
        // A second check, on what the disk now holds. The text was checked in memory, so another
        // value there is another program's store, made at once where nothing locks: it is kept.
        if (Read(fileName).Value(key) != value)
            return QStringLiteral("it reads back another value");
        return {};
    }();
    if (reason.isEmpty())
        qCDebug(lcSettings) << "stored" << key << "in" << fileName;
    else
        qCWarning(lcSettings) << "cannot store" << key << "in" << fileName << ":" << reason;
    if (stopped)
        throw EAbort();
    return {reason.isEmpty(), reason};
}

// Takes the content from Store instead of building it again, so the bytes written are the ones
// that were checked.
QString SettingsFile::Write(const QByteArray &content) const
{
    const QFileInfo target(fileName_);
    // Root may write any file: the owner's write permission says whether the user wants it kept.
    if (target.exists() && !(target.permissions() & QFileDevice::WriteOwner))
        return QStringLiteral("the file is read-only");
    return WriteWholeFile(fileName_, content);
}
