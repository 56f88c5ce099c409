// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// The tool's PNG files decode to the pixels they were made from, in Qt and
// in ImageMagick: indexed up to 256 colours, RGB past them, at the edges
// of the blocks that are compared with the row above, at the smallest
// sides and at the compass's own pictures. The same picture gives the
// same bytes.
#include "ImageBox.h"
#include "PngEncoding.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <functional>

using enum render::TCompassType;

namespace {

// The colour type in the IHDR chunk, which comes first.
int ColourType(const QByteArray &png)
{
    return png.size() > 25 ? uchar(png[25]) : -1;
}

QImage Filled(int width, int height, const std::function<QRgb(int, int)> &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colour(x, y) | 0xff000000u);
    return image;
}

QImage Compass(int side, int heading, render::TCompassType type, int dpi = 96, bool antialiased = false)
{
    ImageBox box(side, side, dpi);
    box.Surface().SetAntialiased(antialiased);
    box.Paint(heading, type);
    return box.Image();
}

// The image's pixels as 8-bit RGB, as ImageMagick gives them.
QByteArray Rgb(const QImage &image)
{
    QByteArray rgb;
    rgb.reserve(qsizetype(image.width()) * image.height() * 3);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            rgb.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
        }
    return rgb;
}

} // namespace

class TestPngEncoding : public QObject {
    Q_OBJECT

private slots:
    void decodesToItsPixels_data();
    void decodesToItsPixels();
    void decodesInImageMagick_data();
    void decodesInImageMagick();
    void resolutionKept();
    void otherFormatsTakenOpaque();
};

void TestPngEncoding::decodesToItsPixels_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("colourType"); // 3 indexed, 2 RGB
    QRandomGenerator random(29);
    QTest::newRow("one pixel") << Filled(1, 1, [](int, int) { return 0x123456; }) << 3;
    QTest::newRow("one row of one colour") << Filled(1000, 1, [](int, int) { return 0x808080; }) << 3;
    QTest::newRow("one column, two colours") << Filled(1, 1000, [](int, int y) { return y % 7 ? 0xff0000 : 0; }) << 3;
    QTest::newRow("256 colours") << Filled(256, 3, [](int x, int) { return QRgb(x * 0x010101); }) << 3;
    QTest::newRow("257 colours") << Filled(257, 2, [](int x, int) { return QRgb(x * 0x000101); }) << 2;
    // Rows the same as the one above but for a pixel just before, at and
    // just after a block's edge, and at the row's end.
    for (const int x : {0, 63, 64, 65, 127, 128, 299}) {
        QTest::addRow("one pixel changed at %d", x)
            << Filled(300, 6, [x](int px, int py) { return py == 3 && px == x ? 0xffffff : 0x808080; }) << 3;
        QTest::addRow("one pixel changed at %d, RGB", x)
            << Filled(300, 6, [x](int px, int py) { return py == 3 && px == x ? 0xfffffe : QRgb(px); }) << 2;
    }
    QTest::newRow("noise") << Filled(97, 61, [&random](int, int) { return random.generate() & 0xffffff; }) << 2;
    QTest::newRow("noise of 200 colours")
        << Filled(131, 67, [&random](int, int) { return random.bounded(200) * 0x010001u; }) << 3;
    QTest::newRow("compass, rotate dial, 433") << Compass(433, 45, ctRotateDial) << 3;
    QTest::newRow("compass, rotate pointer, 2000") << Compass(2000, 91, ctRotatePointer) << 3;
    QTest::newRow("compass, side 1") << Compass(1, 0, ctRotateDial) << 3;
    QTest::newRow("compass, 2400 dpi, 300") << Compass(300, 10, ctRotateDial, 2400) << 3;
    QTest::newRow("compass, smoothed, 999") << Compass(999, 200, ctRotatePointer, 96, true) << 2;
}

void TestPngEncoding::decodesToItsPixels()
{
    QFETCH(QImage, image);
    QFETCH(int, colourType);
    const QByteArray png = PngEncoding::Encode(image);
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(ColourType(png), colourType);
    QCOMPARE(PngEncoding::Encode(image), png);
    QImage decoded;
    QVERIFY(decoded.loadFromData(png, "PNG"));
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), image);
}

void TestPngEncoding::decodesInImageMagick_data()
{
    decodesToItsPixels_data();
}

void TestPngEncoding::decodesInImageMagick()
{
#ifdef IMAGEMAGICK_CONVERT
    QFETCH(QImage, image);
    QProcess convert;
    convert.start(QStringLiteral(IMAGEMAGICK_CONVERT), {"png:-", "-depth", "8", "rgb:-"});
    // Under qemu-user, Qt cannot start a program at all.
    if (!convert.waitForStarted())
        QSKIP(qPrintable("cannot start ImageMagick's convert: " + convert.errorString()));
    convert.write(PngEncoding::Encode(image));
    convert.closeWriteChannel();
    QVERIFY(convert.waitForFinished(60000));
    QCOMPARE(convert.exitCode(), 0);
    QCOMPARE(convert.readAllStandardOutput(), Rgb(image));
#else
    QSKIP("ImageMagick's convert was not found when the build was configured");
#endif
}

void TestPngEncoding::resolutionKept()
{
    // The picture's dots per metre, as Qt's own writer keeps them.
    QImage image = Filled(5, 5, [](int x, int) { return QRgb(x); });
    image.setDotsPerMeterX(4724);
    image.setDotsPerMeterY(3780);
    QImage decoded = QImage::fromData(PngEncoding::Encode(image), "PNG");
    QCOMPARE(decoded.dotsPerMeterX(), 4724);
    QCOMPARE(decoded.dotsPerMeterY(), 3780);
}

void TestPngEncoding::otherFormatsTakenOpaque()
{
    QImage clear(3, 2, QImage::Format_ARGB32);
    clear.fill(0x80ff0000);
    const QImage decoded = QImage::fromData(PngEncoding::Encode(clear), "PNG");
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), clear.convertToFormat(QImage::Format_RGB32));
    QVERIFY(PngEncoding::Encode(QImage()).isEmpty());
}

QTEST_MAIN(TestPngEncoding)
#include "tst_pngencoding.moc"
