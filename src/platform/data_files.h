#pragma once

#include <QString>

/// Finds a data file that comes with the program: `relativePath` under the current folder,
/// else beside the executable, else in the data folders of the executable's name
/// (<data dir>/<executable name>, e.g. /usr/share/velmora2 for /usr/bin/velmora2). Returns `relativePath` itself
/// when it is in none of them, so that opening it fails with its own name.
QString LocateDataFile(const QString &relativePath);
