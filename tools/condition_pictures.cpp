// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// Draws the condition pictures the forecast window shows: one 100 x 80 bitmap for each
// condition number of the forecast service, by day and by night ("500d.bmp", "500n.bmp"), and
// the same drawn at twice the size for scaled screens ("500d@2x.bmp").

#include "conditions.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {
// Writes four bitmaps for each entry of the condition table: day and night, at single and at
// double size. draw() directs the work: it paints the sky, then picks haze, a bare sun or moon, or
// clouds by the icon code, and last lays a bolt, rain or snow on top by the group. The helpers all
// draw in the same 100 x 80 units, which the painter's scale turns into pixels, and later shapes
// cover earlier ones. Words in the English text settle the finer points, such as the number of
// drops. A Scene borrows its condition, which must outlive it.
struct Scene
{
    const Condition &condition;
    bool night;

    // Case counts, and a match inside a longer word counts too: "ash" would also be found in
    // "splash".
    bool says(const char *word) const { return condition.english.contains(QLatin1String(word)); }
    // 1 for light, 2 for plain, 3 for heavy weather.
    int strength() const
    {
        // Tested first, so a text with both "light" and "heavy" in it gives 1.
        if (says("light") || says("few"))
            return 1;
        return says("heavy") || says("extreme") || says("very") ? 3 : 2;
    }
};

void drawSky(QPainter &p, const Scene &s)
{
    // Blue is for icons 01 and 02 alone; any other code, even an unknown one, gets the grey sky.
    const bool grey = s.condition.icon != QLatin1String("01") && s.condition.icon != QLatin1String("02");
    QLinearGradient sky(0, 0, 0, 80);
    if (s.night) {
        sky.setColorAt(0, QColor(12, 20, 52));
        sky.setColorAt(1, grey ? QColor(58, 62, 82) : QColor(34, 48, 96));
    } else {
        sky.setColorAt(0, grey ? QColor(150, 165, 180) : QColor(64, 148, 230));
        sky.setColorAt(1, grey ? QColor(205, 212, 220) : QColor(170, 214, 250));
    }
    p.fillRect(QRect(0, 0, 100, 80), sky);
}

void drawSunOrMoon(QPainter &p, const Scene &s, QPointF centre, qreal radius)
{
    p.setPen(Qt::NoPen);
    if (s.night) {
        QPainterPath moon;
        moon.addEllipse(centre, radius, radius);
        QPainterPath bite;
        // Cutting this second disc from the first leaves a crescent. Radius 18 gives a bite of
        // radius 16.2, moved 9.9 to the right and 6.3 up, as y grows downwards.
        bite.addEllipse(centre + QPointF(radius * 0.55, -radius * 0.35), radius * 0.9, radius * 0.9);
        p.setBrush(QColor(240, 236, 200));
        p.drawPath(moon.subtracted(bite));
        return;
    }
    p.setPen(QPen(QColor(255, 200, 40), 3, Qt::SolidLine, Qt::RoundCap));
    for (int ray = 0; ray < 8; ++ray) {
        // A ray is the outer 35% of a line of 1.7 radii: for radius 18 it runs from 19.9 to 30.6,
        // just clear of the disc.
        const QLineF line = QLineF::fromPolar(radius * 1.7, ray * 45.0).translated(centre);
        p.drawLine(QLineF(line.pointAt(0.65), line.p2()));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 50));
    p.drawEllipse(centre, radius, radius);
}

void drawCloud(QPainter &p, QPointF at, qreal scale, QColor colour)
{
    QPainterPath cloud;
    // With the default odd-even rule the overlaps of the four shapes would be holes. simplified()
    // then merges them, so that the pen draws one outline and no inner edges.
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QRectF(0, 14, 26, 18));
    cloud.addEllipse(QRectF(12, 2, 26, 26));
    cloud.addEllipse(QRectF(30, 10, 24, 22));
    cloud.addRoundedRect(QRectF(6, 20, 44, 12), 6, 6);
    p.save();
    p.translate(at);
    p.scale(scale, scale);
    p.setPen(QPen(colour.darker(125), 1.2));
    p.setBrush(colour);
    p.drawPath(cloud.simplified());
    p.restore();
}

void drawRain(QPainter &p, int drops, bool drizzle, QColor colour)
{
    p.setPen(QPen(colour, drizzle ? 4 : 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < drops; ++i) {
        // The drops share 52 units from x = 24, every second one 8 lower: 4 drops stand at 24, 37,
        // 50 and 63.
        const qreal x = 24 + i * (52.0 / drops);
        const qreal y = 58 + (i % 2) * 8;
        if (drizzle)
            p.drawPoint(QPointF(x, y));
        else
            p.drawLine(QLineF(x + 3, y - 5, x - 1, y + 5));
    }
}

void drawSnow(QPainter &p, int flakes)
{
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < flakes; ++i) {
        const QPointF centre(26 + i * (50.0 / flakes), 60 + (i % 2) * 9);
        // pointAt(-1) lies as far behind the centre as p2() lies before it, so three lines make
        // six arms.
        for (int arm = 0; arm < 3; ++arm)
            p.drawLine(QLineF::fromPolar(4.5, arm * 60.0).translated(centre).pointAt(-1),
                       QLineF::fromPolar(4.5, arm * 60.0).translated(centre).p2());
    }
}

void drawBolt(QPainter &p)
{
    // The top at y = 44 lies inside the big cloud, which reaches down to 56 (16 + 32 x 1.25), so
    // the bolt seems to come out of it.
    const QPointF bolt[] = {{52, 44}, {42, 62}, {50, 62}, {44, 78}, {62, 56}, {53, 56}, {60, 44}};
    p.setPen(QPen(QColor(150, 100, 0), 1));
    p.setBrush(QColor(255, 220, 40));
    p.drawPolygon(bolt, int(std::size(bolt)));
}

void drawHaze(QPainter &p, const Scene &s)
{
    QColor colour(220, 220, 224);
    if (s.says("smoke") || s.says("ash"))
        colour = QColor(120, 116, 112);
    else if (s.says("sand") || s.says("dust"))
        colour = QColor(214, 180, 120);
    p.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 5; ++i) {
        const qreal y = 22 + i * 11;
        // Even bars run from 12 to 78 and odd ones from 22 to 88, so all are 66 long but
        // staggered.
        const qreal inset = (i % 2) * 10;
        p.drawLine(QLineF(12 + inset, y, 88 - (10 - inset), y));
    }
    if (s.says("tornado")) {
        const QPointF funnel[] = {{30, 12}, {70, 12}, {54, 68}, {48, 68}};
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 80, 90));
        p.drawPolygon(funnel, 4);
    } else if (s.says("squall")) {
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree; the negative span runs clockwise from
        // the top.
        p.drawArc(QRectF(50, 10, 30, 20), 90 * 16, -200 * 16);
    }
}

// The picture at `scale` times its size of 100 x 80, drawn in those 100 x 80 units.
QImage draw(const Scene &s, int scale)
{
    QImage image(100 * scale, 80 * scale, QImage::Format_RGB32);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    // Must come first: a new QImage holds undefined pixels, and the sky covers them all.
    drawSky(p, s);
    const QString &group = s.condition.group;
    const QString &icon = s.condition.icon;
    // The group catches rain under icon 10, which is not among the dark icons.
    const bool darkClouds = icon == QLatin1String("04") || icon == QLatin1String("09") || icon == QLatin1String("11")
        || group == QLatin1String("Rain") || group == QLatin1String("Snow");
    const QColor cloud = darkClouds ? QColor(170, 176, 186) : QColor(250, 250, 252);

    if (icon == QLatin1String("50")) {
        drawHaze(p, s);
    } else if (icon == QLatin1String("01")) {
        drawSunOrMoon(p, s, {50, 40}, 18);
    } else {
        // Drawn before the cloud, which then hides part of the sun or moon.
        if (icon == QLatin1String("02") || icon == QLatin1String("10"))
            drawSunOrMoon(p, s, {34, 26}, 14);
        if (icon == QLatin1String("04"))
            drawCloud(p, {38, 6}, 0.95, cloud.darker(115));
        drawCloud(p, {16, icon == QLatin1String("02") ? 30.0 : 16.0}, icon == QLatin1String("02") ? 0.9 : 1.25, cloud);
    }

    const int strength = s.strength();
    const QColor rain(60, 120, 230);
    // Strength 1 to 3 gives 3 to 5 drops in a thunderstorm, 5 to 9 in drizzle and 4 to 8 in rain,
    // and 3 to 5 flakes in snow. Other groups add nothing here.
    if (group == QLatin1String("Thunderstorm")) {
        drawBolt(p);
        if (s.says("rain") || s.says("drizzle"))
            drawRain(p, 2 + strength, s.says("drizzle"), rain);
    } else if (group == QLatin1String("Drizzle")) {
        drawRain(p, 3 + 2 * strength, !s.says("rain"), rain);
    } else if (group == QLatin1String("Rain")) {
        if (s.says("freezing"))
            drawSnow(p, 2);
        drawRain(p, 2 + 2 * strength, false, rain);
    } else if (group == QLatin1String("Snow")) {
        if (s.says("rain") || s.says("sleet"))
            drawRain(p, 3, false, rain);
        drawSnow(p, 2 + strength);
    }
    return image;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Makes the folder itself with its parents, and also succeeds if it is already there.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    for (const Condition &condition : Conditions()) {
        for (const bool night : {false, true}) {
            for (const int scale : {1, 2}) {
                const QString name = QString::number(condition.number) + QChar(night ? u'n' : u'd')
                    + (scale == 2 ? QStringLiteral("@2x") : QString()) + QStringLiteral(".bmp");
                const QString file = folder.filePath(name);
                // The first failure ends the run with status 1; pictures already written stay.
                if (!draw({condition, night}, scale).save(file, "BMP")) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                    return 1;
                }
            }
        }
    }
    return 0;
}
