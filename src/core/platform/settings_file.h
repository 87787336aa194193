// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include "core/platform/transfer_wait.h"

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
    /// The largest settings file that is read, and that a store makes.
    static constexpr qint64 MaxSize = 64 * 1024;
    /// How long a store waits for another program's store into the same file to end.
    static constexpr int LockWaitMilliseconds = 5000;

    /// Reads `fileName`; a file that does not exist reads as an empty one. Raises an Exception
    /// "The settings file F cannot be read: REASON" when it exists but cannot be read, is not a
    /// regular file (a folder, a pipe, a device), is larger than MaxSize or is in UTF-16 or
    /// UTF-32 (its byte order mark says so).
    static SettingsFile Read(const QString &fileName);

    const QString &FileName() const { return fileName_; }

    /// The general setting `key`, or nothing when the file does not set it.
    std::optional<QString> Value(const QString &key) const;

    /// The lock file of stores into `fileName`: beside the file the path leads to through its
    /// links, named after it with ".lock" added, so that every path to one file shares it.
    static QString LockFileName(const QString &fileName);

    /// How a store ended.
    struct StoreResult
    {
        bool stored = false;
        QString reason; ///< why it was not stored; empty when it was
    };

    /// Makes `value` the general setting `key` of the file `fileName`: rewrites each line that
    /// sets it, else adds one at the start of the general settings, checks in memory that the
    /// new text reads `value` back, replaces the file at once (through the file a link points
    /// to, the link kept; a hard link is replaced, not written through), readable and writable
    /// by the user alone, then reads it back from the disk. Missing folders are made for the
    /// user alone. One store at a time: it holds the lock LockFileName (see FileLock) from
    /// reading to reading back, taken through `wait` (empty: waited for on this thread), which
    /// waits at most LockWaitMilliseconds for another program's store; where the lock file
    /// cannot be opened for writing (a folder in its place, a file the user may not write), it
    /// stores without the lock and logs so. Fails, saying why: a value with a line end, or that would read back another
    /// value; a file that would grow larger than MaxSize, or whose owner may not write it; a lock not had in time; a
    /// lock call that failed; a write that failed; a file that reads back another value once written (another program
    /// stored at once without the lock: its store is kept). On every other failure the old file is unchanged; nothing
    /// but the lock file is left beside it. Raises EAbort when `wait` was stopped (nothing stored), as Read does for a
    /// file that cannot be read, and an Exception for a task that cannot start.
    [[nodiscard]] static StoreResult Store(const QString &fileName, const QString &key, const QString &value,
                                           const TransferWait &wait = {});

private:
    struct Line
    {
        QByteArray text;
        QByteArray end; ///< the line's own ending, empty for a last line without one
    };

    explicit SettingsFile(const QString &fileName) : fileName_(fileName) {}
    /// The settings `content` holds under the file's grammar; raises as Read does for a text in
    /// UTF-16 or UTF-32.
    static SettingsFile Parse(const QString &fileName, QByteArray content);
    void SetValue(const QString &key, const QString &value);
    QByteArray Content() const;
    QString Write(const QByteArray &content) const;

    QString fileName_;
    bool byteOrderMark_ = false;
    std::vector<Line> lines_;
};
