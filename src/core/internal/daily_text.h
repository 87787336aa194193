// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// What the core's writers of daily documents share: the document's text, and its dates.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

#include <pugixml.hpp>

/// `document` as UTF-8 text, without a declaration or indentation.
inline QByteArray WrittenXml(const pugi::xml_document &document)
{
    struct ByteWriter : pugi::xml_writer
    {
        QByteArray bytes;
        void write(const void *data, size_t size) override
        {
            bytes.append(static_cast<const char *>(data), qsizetype(size));
        }
    } text;
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return text.bytes;
}

/// Whether `text` is "YYYY-MM-DD" in ASCII digits, naming a date of the Gregorian calendar.
inline bool IsIsoDate(QByteArrayView text)
{
    const auto digits = [&text](qsizetype from, qsizetype count) {
        int number = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            number = number * 10 + (text[i] - '0');
        }
        return number;
    };
    return text.size() == 10 && text[4] == '-' && text[7] == '-'
        && QDate(digits(0, 4), digits(5, 2), digits(8, 2)).isValid();
}
