// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The least a command line on the program's core can cost: QtCore started and the core's own
// download fetching the answers named, each into a temporary file, and nothing else (no
// settings, no reading, no store, no output). command_line.py times it beside the command line
// and beside curl fetching the same answers.
//
//     download_alone URL...

#include "core/platform/download.h"

#include <QCoreApplication>
#include <QTemporaryFile>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    for (const QString &url : QCoreApplication::arguments().mid(1)) {
        QTemporaryFile file;
        if (!file.open() || UrlDownloadToFile(url, file).status != DownloadStatus::Ok)
            return 1;
    }
    return 0;
}
