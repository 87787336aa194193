// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// How a picture is drawn into its box: stretched with its proportions, from the top-left.

#include "core/platform/data_files.h"
#include "core/platform/exception.h"
#include "test_support.h"
#include "widgets/platform/image.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
// Writes a bitmap of one colour and returns its path.
QString writeBitmap(const QTemporaryDir &dir, const QString &name, QSize size, Qt::GlobalColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    // save() takes the format from the suffix of the name. When it fails the caller gets an empty
    // path.
    return image.save(path) ? path : QString();
}
} // namespace

// Looks at a picture from three sides: the size it is drawn at as bare arithmetic, the pixels that
// TImage really paints, and the file that is found and loaded for it. The pictures are plain
// colours made on the spot, so a single pixel tells which picture was drawn and where it ends.
class ImageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawnSize_data();
    void drawnSize();
    void drawsFromTopLeftOverBackground();
    void missingFileRaisesAndKeepsPicture();
    void picturesFoundInTheInstalledDataFolder();
    void twiceAsLargeOnScaledScreens_data();
    void twiceAsLargeOnScaledScreens();
};

void ImageTest::drawnSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("drawn");
    QTest::newRow("50x50 grows to the height") << QSize(50, 50) << QSize(80, 80);
    // All rows use the box of 100 x 80 in drawnSize(). At 80 high this picture would be 160 wide,
    // too much for the box, so the width of 100 decides and the height becomes 50.
    QTest::newRow("200x100 shrinks to the width") << QSize(200, 100) << QSize(100, 50);
    QTest::newRow("100x80 fills the box") << QSize(100, 80) << QSize(100, 80);
    QTest::newRow("80x100 is as high as the box") << QSize(80, 100) << QSize(64, 80);
    // 7 * 100 / 300 is 2.33, and the fraction is dropped.
    QTest::newRow("wide, height cut toward zero") << QSize(300, 7) << QSize(100, 2);
    // Wider than the box as it is, but at 80 high the width is 110 * 80 / 100 = 88, which fits, so
    // the height still decides.
    QTest::newRow("wider than the box allows after the height rule") << QSize(110, 100) << QSize(88, 80);
    // 1 * 80 / 200 is 0.4, cut to 0: a width of zero is a valid result here and is not raised to
    // 1.
    QTest::newRow("tall and thin, width cut to zero") << QSize(1, 200) << QSize(0, 80);
    // An empty picture must give an empty size and not a division by zero.
    QTest::newRow("no picture") << QSize(0, 0) << QSize(0, 0);
}

void ImageTest::drawnSize()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, drawn);
    QCOMPARE(ProportionalStretchSize(picture, QSize(100, 80)), drawn);
}

void ImageTest::drawsFromTopLeftOverBackground()
{
    const QTemporaryDir dir;
    const QString file = writeBitmap(dir, QStringLiteral("red.bmp"), {50, 50}, Qt::red);

    QWidget window;
    // The window is the parent and deletes the image with itself.
    auto *image = new TImage(&window);
    image->setGeometry(0, 0, 100, 80);
    image->Picture()->LoadFromFile(file);
    // grab() paints the widget without showing it. The picture of 50 x 50 becomes 80 x 80, so
    // columns 0 to 79 are red and those from 80 on show the window's background. These positions
    // hold at a device pixel ratio of 1.
    const QImage shown = image->grab().toImage();
    const QColor background = window.palette().color(QPalette::Window);
    QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(79, 79), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(81, 40), background);
    QCOMPARE(shown.pixelColor(99, 79), background);
}

void ImageTest::missingFileRaisesAndKeepsPicture()
{
    const QTemporaryDir dir;
    const QString good = writeBitmap(dir, QStringLiteral("good.bmp"), {10, 10}, Qt::blue);
    const QString notAPicture = dir.filePath(QStringLiteral("text.bmp"));
    QFile text(notAPicture);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a bitmap");
    // Closed before it is loaded, so that the text is really on disk.
    text.close();

    TImage image;
    image.Picture()->LoadFromFile(good);
    // Two ways to fail: a file that does not exist, and one that exists but holds no picture. The
    // message must name the path in both cases.
    for (const QString &bad : {dir.filePath(QStringLiteral("WeatherIconsBMP/999d.bmp")), notAPicture}) {
        try {
            image.Picture()->LoadFromFile(bad);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(bad), qPrintable(e.Message()));
        }
    }
    // Both failed loads must leave the name and the picture of the last good one together.
    QCOMPARE(image.Picture()->FileName(), good);
    QCOMPARE(image.Picture()->Image().size(), QSize(10, 10));
}

void ImageTest::picturesFoundInTheInstalledDataFolder()
{
    // Installed as a package installs it: <data dir>/velmora2/WeatherIconsBMP, found from
    // another folder, whatever the application and its executable are called.
    const QTemporaryDir data;
    const QString picture = data.filePath(QStringLiteral("velmora2/WeatherIconsBMP/installed-only.bmp"));
    QVERIFY(QDir().mkpath(QFileInfo(picture).path()));
    QImage image(100, 80, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture, "BMP"));
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    // The temporary folder becomes the one entry in the list, so a data folder of the system in
    // that list cannot provide the picture.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data.path()));
    const QString name = QCoreApplication::applicationName();
    // This name differs from the folder "velmora2", so a search that went by the application's
    // name would find nothing.
    QCoreApplication::setApplicationName(QStringLiteral("Velmora 2"));
    const QString found
        = LocateDataFile(QStringLiteral("velmora2"), QStringLiteral("WeatherIconsBMP/installed-only.bmp"));
    // Both settings belong to the whole process. They are put back before the comparison, because
    // a failing QCOMPARE returns at once and would leave them changed for later tests.
    QCoreApplication::setApplicationName(name);
    qputenv("XDG_DATA_DIRS", dataDirs);
    // Canonical paths agree also when the temporary folder is reached through a symbolic link. For
    // a file that was not found the path is empty, which fails here.
    QCOMPARE(QFileInfo(found).canonicalFilePath(), QFileInfo(picture).canonicalFilePath());
}

void ImageTest::twiceAsLargeOnScaledScreens_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("twiceBeside");
    QTest::addColumn<QRgb>("shown");
    QTest::newRow("1x screen") << qreal(1) << true << qRgb(255, 0, 0);
    QTest::newRow("2x screen") << qreal(2) << true << qRgb(0, 0, 255);
    // A ratio between 1 and 2 already takes the larger picture, to be drawn smaller, instead of
    // enlarging the small one.
    QTest::newRow("1.5x screen") << qreal(1.5) << true << qRgb(0, 0, 255);
    QTest::newRow("2x screen, no larger picture") << qreal(2) << false << qRgb(255, 0, 0);
}

void ImageTest::twiceAsLargeOnScaledScreens()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, twiceBeside);
    QFETCH(QRgb, shown);
    // A red picture of 100 x 80 and, beside it, a blue one of 200 x 160.
    const QTemporaryDir folder;
    QImage red(100, 80, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(folder.filePath(QStringLiteral("800d.bmp")), "BMP"));
    if (twiceBeside) {
        QImage blue(200, 160, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(folder.filePath(QStringLiteral("800d@2x.bmp")), "BMP"));
    }
    TImage image;
    image.resize(100, 80);
    // The ratio is given here, so the result does not depend on the screen the test runs on.
    image.Picture()->LoadFromFile(folder.filePath(QStringLiteral("800d.bmp")), ratio);
    // The name stays the one that was asked for, also when the picture comes from the file with
    // @2x.
    QCOMPARE(image.Picture()->FileName(), folder.filePath(QStringLiteral("800d.bmp")));
    // Drawn into the same box of 100 x 80 in the window's units, every device pixel of it.
    QImage screen(200, 160, QImage::Format_RGB32);
    // At ratio 2 the 200 x 160 pixels count as 100 x 80 units, just the size of the widget.
    screen.setDevicePixelRatio(2);
    screen.fill(Qt::white);
    image.render(&screen);
    // Opposite corners together show that the picture fills the box exactly. White left in the
    // last corner would mean that it was drawn too small.
    QCOMPARE(screen.pixel(0, 0), shown);
    QCOMPARE(screen.pixel(199, 159), shown);
}

VELMORA2_TEST_MAIN(ImageTest)
#include "tst_image.moc"
