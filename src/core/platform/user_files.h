// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// The user's own folders as the XDG rules name them, and the program's files in them: read as
// outside input, written whole or not at all, for the user alone.

#include <QByteArray>
#include <QString>

#include <optional>

/// The user's folder of settings: $XDG_CONFIG_HOME, else ~/.config; of state kept between runs:
/// $XDG_STATE_HOME, else ~/.local/state; of what may be made again: $XDG_CACHE_HOME, else
/// ~/.cache. A relative value of the variable or of HOME is ignored, as the XDG rules say (the
/// home folder then comes from the user database).
QString UserConfigFolder();
QString UserStateFolder();
QString UserCacheFolder();

/// What reading a file gave: its bytes; nothing when it does not exist (also when a folder on
/// its path is a file); or why it cannot be read.
struct FileContent
{
    std::optional<QByteArray> bytes;
    QString error;
};

/// Reads a regular file of at most `maxSize` bytes, without waiting on a pipe; a larger file,
/// a folder or any other kind of file is an error.
FileContent ReadRegularFile(const QString &fileName, qint64 maxSize);

/// Makes `folder` and any missing folder above it, each for the user alone; returns why it
/// failed, empty when the folder is there.
QString MakePrivateFolder(const QString &folder);

/// Writes `content` as the whole of `fileName`, readable and writable by the user alone,
/// replacing the file at once or leaving it as it was (QSaveFile, beside the file a link points
/// to); returns why it failed, empty when it was written.
QString WriteWholeFile(const QString &fileName, const QByteArray &content);
