#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

/// A settings file in the INI form people write by hand, read and edited by one grammar, so
/// that what the program writes is exactly what it reads back:
/// - lines end at "\r\n", "\n" or "\r"; a UTF-8 byte order mark at the start is no text;
/// - after the blanks around it, a line that starts with ";" or "#" is a comment;
/// - "[name]" starts a group, its name trimmed and anything after "]" ignored; the group
///   "General" (in any letter case) and the lines before any group are the general settings;
/// - "key = value" is a setting: the key trimmed and compared exactly, the value trimmed, and
///   taken from between its quotes when it is wholly in double quotes; the last one counts;
/// - any other line means nothing.
/// Editing keeps every byte of every line it does not change.
class SettingsFile
{
public:
    /// The largest settings file that is read.
    static constexpr qint64 MaxSize = 64 * 1024;

    /// Reads `fileName`; a file that does not exist reads as an empty one. Raises an Exception
    /// "The settings file F cannot be read: REASON" when it exists but cannot be read, is not a
    /// regular file (a folder, a pipe, a device) or is larger than MaxSize.
    static SettingsFile Read(const QString &fileName);

    const QString &FileName() const { return fileName_; }

    /// The general setting `key`, or nothing when the file does not set it.
    std::optional<QString> Value(const QString &key) const;

    /// Makes `value` the general setting `key`: rewrites each line that sets it, else adds one
    /// at the start of the general settings. Changes only this object.
    void SetValue(const QString &key, const QString &value);

    /// Replaces the file with this content at once (through the file a link points to, the link
    /// kept), readable and writable by the user alone; a missing folder is made for the user
    /// alone. Returns why it failed, empty when written; on failure the old file is unchanged
    /// and nothing is left beside it. A file whose owner may not write it is not replaced.
    QString Write() const;

private:
    struct Line
    {
        QByteArray text;
        QByteArray end; ///< the line's own ending, empty for a last line without one
    };

    explicit SettingsFile(const QString &fileName) : fileName_(fileName) {}
    QByteArray Content() const;

    QString fileName_;
    bool byteOrderMark_ = false;
    std::vector<Line> lines_;
};
