// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// Reads arbitrary bytes as a file of the store of last forecasts, as the program reads one,
// and what it would show of it: the days from today on, the line that marks it, and the part
// of it a window shows. Any of them may find no forecast; none may crash, leak or touch
// memory it does not own, and a file read as a forecast always has a document the window can
// show.

#include "core/forecast_store.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
    static const QDateTime now(QDate(2027, 1, 4), QTime(9, 0), QTimeZone::utc());
    if (const std::optional<StoredForecast> stored = ForecastStore::Read(bytes)) {
        if (stored->document.isEmpty() || !stored->fetched.isValid())
            std::abort();
        static_cast<void>(DaysFromToday(stored->document, now));
        static_cast<void>(StoredForecastLine(stored->fetched));
        static_cast<void>(ShownDocument(stored->document, key));
    }
    // The same bytes as a document of their own.
    static_cast<void>(DaysFromToday(ShownDocument(bytes, key), now));
    return 0;
}
