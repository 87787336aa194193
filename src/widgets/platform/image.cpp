// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "widgets/platform/image.h"

#include "core/platform/exception.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

// Loads a picture from disk, holds it and paints it scaled into a widget. A successful load or a
// clear replaces the held image and file name before emitting Changed, on which the widget renames
// itself for screen readers and schedules a repaint. Painting computes the target size afresh from
// the widget's current size and leaves the held image as it is.
QSize ProportionalStretchSize(QSize picture, QSize box)
{
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0)
        return {0, 0};
    const double ratio = double(w) / double(h);
    int drawnWidth = 0;
    int drawnHeight = 0;
    if (w > h) {
        drawnWidth = box.width();
        drawnHeight = int(box.width() / ratio);
        // A 400x300 picture in a 100x50 box first gets 100x75, which is too high, so it becomes
        // 66x50.
        if (drawnHeight > box.height()) {
            drawnHeight = box.height();
            drawnWidth = int(box.height() * ratio);
        }
    } else {
        drawnHeight = box.height();
        drawnWidth = int(box.height() * ratio);
        if (drawnWidth > box.width()) {
            drawnWidth = box.width();
            drawnHeight = int(box.width() / ratio);
        }
    }
    return {drawnWidth, drawnHeight};
}

void TPicture::LoadFromFile(const QString &fileName)
{
    LoadFromFile(fileName, qGuiApp->devicePixelRatio());
}

void TPicture::LoadFromFile(const QString &fileName, qreal devicePixelRatio)
{
    const QFileInfo named(fileName);
    if (!named.isFile())
        throw Exception(QStringLiteral("Cannot open file \"%1\". No such file").arg(fileName));
    const QString twice = named.path() + u'/' + named.completeBaseName() + QStringLiteral("@2x.") + named.suffix();
    const bool sharp = devicePixelRatio > 1 && QFileInfo(twice).isFile();
    QImageReader reader(sharp ? twice : fileName);
    QImage image = reader.read();
    // Throwing before the members are assigned is what keeps the previous picture.
    if (image.isNull())
        throw Exception(
            QStringLiteral("Cannot read picture file \"%1\": %2").arg(reader.fileName(), reader.errorString()));
    image.setDevicePixelRatio(sharp ? 2 : 1);
    image_ = std::move(image);
    // The name asked for is kept even when the "@2x" file was read, so the accessible name stays
    // free of that mark.
    fileName_ = fileName;
    Q_EMIT Changed();
}

void TPicture::Clear()
{
    image_ = QImage();
    fileName_.clear();
    Q_EMIT Changed();
}

TImage::TImage(QWidget *parent) : QWidget(parent), picture_(new TPicture(this))
{
    connect(picture_, &TPicture::Changed, this, [this] {
        setAccessibleName(QFileInfo(picture_->FileName()).completeBaseName());
        update();
    });
}

void TImage::paintEvent(QPaintEvent *)
{
    const QImage &image = picture_->Image();
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize picture = image.deviceIndependentSize().toSize();
    painter.drawImage(QRect(QPoint(0, 0), ProportionalStretchSize(picture, size())), image);
}
