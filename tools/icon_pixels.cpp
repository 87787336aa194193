// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// Decodes the program's built-in icon, a PNG of 32 x 32 pixels, into the pixels the program
// shows: 32-bit premultiplied ARGB words in the byte order of the machine that builds, row
// after row. The program is built with them, so that its start decodes no PNG.
//
// icon_pixels ICON.png OUTPUT

#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: icon_pixels ICON.png OUTPUT\n", stderr);
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]), "png");
    if (icon.size() != QSize(32, 32)) {
        std::fprintf(stderr, "icon_pixels: %s is not a PNG of 32 x 32 pixels\n", argv[1]);
        return 1;
    }
    const QImage pixels = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QFile output(QString::fromLocal8Bit(argv[2]));
    const qsizetype size = pixels.sizeInBytes();
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || output.write(reinterpret_cast<const char *>(pixels.constBits()), size) != size || !output.flush()) {
        std::fprintf(stderr, "icon_pixels: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
