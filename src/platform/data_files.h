#pragma once

#include <QString>

/// Finds a data file that comes with the program: `relativePath` under the current folder,
/// else beside the executable, else in the application's installed data folders
/// (<data dir>/<application name>, e.g. /usr/share/velmora2). Returns `relativePath` itself
/// when it is in none of them, so that opening it fails with its own name.
QString LocateDataFile(const QString &relativePath);
