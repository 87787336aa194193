// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/label.h"

#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QtEndian>

namespace {
// The height of a line of text as the windows were designed for it: the font's Windows
// ascent plus descent (OS/2 usWinAscent and usWinDescent), each rounded to pixels. Qt's own
// height follows the typographic metrics where a font asks for them, which for Tahoma is two
// pixels less. Fonts without those tables fall back to Qt's height.
int textHeightOf(const QFont &font, const QFontMetrics &metrics)
{
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray head = raw.fontTable("head");
    const QByteArray os2 = raw.fontTable("OS/2");
    if (head.size() < 20 || os2.size() < 78)
        return metrics.height();
    const auto u16
        = [](const QByteArray &table, int offset) { return qFromBigEndian<quint16>(table.constData() + offset); };
    const double unitsPerEm = u16(head, 18);
    if (unitsPerEm <= 0)
        return metrics.height();
    const double pixelsPerUnit = raw.pixelSize() / unitsPerEm;
    return qRound(u16(os2, 74) * pixelsPerUnit) + qRound(u16(os2, 76) * pixelsPerUnit);
}

// Reading the font's tables is not cheap, and every label of a window has the same font.
int textHeight(const QFont &font, const QFontMetrics &metrics)
{
    static QHash<QFont, int> heights;
    auto known = heights.constFind(font);
    if (known == heights.constEnd())
        known = heights.insert(font, textHeightOf(font, metrics));
    return *known;
}

// The text as drawn: accelerator markers removed, "&&" as one "&".
QString withoutAccelerators(const QString &caption)
{
    QString drawn;
    drawn.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        drawn += caption[i];
    }
    return drawn;
}
} // namespace

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const QString &caption)
{
    setText(caption);
    AdjustSize();
}

void TLabel::AdjustSize()
{
    setAccessibleName(withoutAccelerators(text()));
    resize(sizeHint());
}

QSize TLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int width = metrics.size(textFlags, text()).width();
    return {width, textHeight(font(), metrics)};
}

void TLabel::paintEvent(QPaintEvent *)
{
    // QLabel shows a plain "&" unless it has a buddy; this label draws accelerators itself.
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(rect(), textFlags, text());
}
