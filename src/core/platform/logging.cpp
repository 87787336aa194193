// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/logging.h"

// Defines the categories the header declares; with QtWarningMsg as their threshold, debug and info
// messages stay silent until a rule turns them on.
Q_LOGGING_CATEGORY(lcProgram, "velmora2", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDownload, "velmora2.download", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "velmora2.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlaces, "velmora2.places", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStore, "velmora2.store", QtWarningMsg)
