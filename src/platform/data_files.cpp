#include "platform/data_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString LocateDataFile(const QString &relativePath)
{
    if (QFileInfo(relativePath).isFile())
        return relativePath;
    const QString besideExecutable = QDir(QCoreApplication::applicationDirPath()).filePath(relativePath);
    if (QFileInfo(besideExecutable).isFile())
        return besideExecutable;
    // The data folder is named after the executable, as its package installs it; not after
    // the application's name, which is what the user reads ("Velmora 2").
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString installed
        = QStandardPaths::locate(QStandardPaths::GenericDataLocation, program + u'/' + relativePath);
    return installed.isEmpty() ? relativePath : installed;
}
