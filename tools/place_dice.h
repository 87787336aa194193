// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// Deterministic numbers for a place: the same place gives the same weather.
class PlaceDice
{
public:
    explicit PlaceDice(const QString &place)
        : bytes_(QCryptographicHash::hash(place.toUtf8(), QCryptographicHash::Sha256))
    {}
    int roll(int sides)
    {
        // A new hash of the last when the bytes run out, so that the numbers never repeat in a
        // cycle (forty 3-hour steps take some 400 of them).
        if (next_ == bytes_.size()) {
            bytes_ = QCryptographicHash::hash(bytes_, QCryptographicHash::Sha256);
            next_ = 0;
        }
        return int(quint8(bytes_[next_++])) % sides;
    }

private:
    QByteArray bytes_;
    qsizetype next_ = 0;
};
