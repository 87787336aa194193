// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/data_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Tries the places in turn and returns the first path that names an existing file, so a copy in
// the current folder hides an installed one.
QString LocateDataFile(const QString &dataFolder, const QString &relativePath)
{
    if (QFileInfo(relativePath).isFile())
        return relativePath;
    QString besideExecutable = QDir(QCoreApplication::applicationDirPath()).filePath(relativePath);
    if (QFileInfo(besideExecutable).isFile())
        return besideExecutable;
    // An empty result means no data folder holds the file.
    const QString installed
        = QStandardPaths::locate(QStandardPaths::GenericDataLocation, dataFolder + u'/' + relativePath);
    return installed.isEmpty() ? relativePath : installed;
}
