// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

/// The size at which a picture of `picture` pixels is drawn into a box of `box` pixels,
/// stretched or shrunk with its proportions kept; each cut value is truncated toward zero.
/// An empty picture is drawn at size zero.
QSize ProportionalStretchSize(QSize picture, QSize box);

/// A picture loaded from a file, as a TImage shows it.
class TPicture : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Reads the bitmap in `fileName` (its kind follows from its contents); throws Exception
    /// naming the file when it cannot be opened or read, and then keeps the previous picture.
    /// For a screen whose device pixel ratio (the application's, unless given) is above 1 it
    /// reads the picture drawn at twice the size instead when one stands beside the file
    /// ("800d@2x.bmp" beside "800d.bmp"); it is drawn into the same box, sharp.
    void LoadFromFile(const QString &fileName);
    void LoadFromFile(const QString &fileName, qreal devicePixelRatio);
    /// Leaves no picture.
    void Clear();

    const QImage &Image() const { return image_; }
    /// The file the picture was last loaded from; empty before the first load.
    QString FileName() const { return fileName_; }

Q_SIGNALS:
    void Changed();

private:
    QImage image_;
    QString fileName_;
};

/// Shows a picture stretched proportionally into its box from the top-left corner; the rest
/// of the box shows the window's background. A picture at twice the size counts at its size
/// in the window's units.
class TImage : public QWidget
{
    Q_OBJECT

public:
    explicit TImage(QWidget *parent = nullptr);

    TPicture *Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TPicture *picture_;
};
