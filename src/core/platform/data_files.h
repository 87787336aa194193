// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

/// Finds a data file that comes with the program: `relativePath` under the current folder,
/// else beside the executable, else under the program's data folder `dataFolder` in the data
/// folders (<data dir>/<dataFolder>, e.g. /usr/share/velmora2), whatever the executable is
/// called. Returns `relativePath` itself when it is in none of them, so that opening it fails
/// with its own name.
QString LocateDataFile(const QString &dataFolder, const QString &relativePath);
