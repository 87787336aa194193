/*
 * Loads a picture from disk and paints it scaled to its widget with the proportions kept. A
 * successful load emits Changed, on which the widget takes its accessible name from the file name
 * and repaints.
 */
#include "platform/image.h"

#include "platform/exception.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

QSize ProportionalStretchSize(QSize picture, QSize box)
{
    const int w = picture.width();
    const int h = picture.height();
    // A zero height would make the ratio below infinite or NaN, so an empty picture gets an empty
    // size.
    if (w <= 0 || h <= 0)
        return {0, 0};
    const double ratio = double(w) / double(h);
    int drawnWidth = 0;
    int drawnHeight = 0;
    // The longer side is fitted first: a 200x100 picture in a 100x20 box gives 100x50, too tall,
    // so the height decides and the result is 40x20.
    if (w > h) {
        drawnWidth = box.width();
        drawnHeight = int(box.width() / ratio);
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
    if (!QFileInfo(fileName).isFile())
        throw Exception(QStringLiteral("Cannot open file \"%1\". No such file").arg(fileName));
    QImageReader reader(fileName);
    QImage image = reader.read();
    if (image.isNull())
        throw Exception(QStringLiteral("Cannot read picture file \"%1\": %2").arg(fileName, reader.errorString()));
    // Reached only after decoding succeeded: a failed load keeps the earlier picture and name and
    // emits nothing.
    image_ = std::move(image);
    fileName_ = fileName;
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
    painter.drawImage(QRect(QPoint(0, 0), ProportionalStretchSize(image.size(), size())), image);
}
