// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "ImageBox.h"
#include "QtCanvas.h"

#include <QFontInfo>
#include <QPainter>
#include <QTest>

#include <array>
#include <cstring>

using render::clBlack;
using render::clGray;
using render::clRed;
using render::clWhite;
using enum render::TCompassType;

namespace {

// The alpha byte is 0xFF in all five, because a Format_RGB32 image reports its pixels as opaque
// and the tests compare whole QRgb values: 0x00808080 would not match a gray pixel.
constexpr QRgb Gray = 0xFF808080;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;

// Builds a new box for each call, so the picture depends on the arguments and not on cells or
// faces that a surface kept from an earlier paint. That makes it the reference for the tests which
// paint twice on one box. Smoothing has to be chosen before Paint, which does the drawing.
QImage PaintCompass(int width, int height, int heading, render::TCompassType type, bool antialiased = false)
{
    ImageBox box(width, height);
    box.Surface().SetAntialiased(antialiased);
    box.Paint(heading, type);
    return box.Image();
}

// A canvas drawing on a blue image of its own, with a black pen and a
// white brush unless a test says otherwise.
class Sheet {
public:
    // The shapes drawn on a sheet are never blue, so a pixel that is still Blue was not touched.
    // The pen width is not set here: a test whose coordinates depend on it sets it first.
    explicit Sheet(int side = 120) : image(side, side, QImage::Format_RGB32), canvas(96)
    {
        image.fill(Blue);
        painter.begin(&image);
        canvas.Begin(painter);
        canvas.SetPenColor(clBlack);
        canvas.SetBrushColor(clWhite);
    }
    // Closes the drawing and gives the result. The canvas may still be holding lines back, so its
    // End comes while the painter is active, and the painter ends before the pixels are read. The
    // reference points into the sheet: a caller whose sheet goes out of scope has to copy the
    // image.
    const QImage &Done()
    {
        canvas.End();
        painter.end();
        return image;
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // painter is gone before the image it paints on, even when a test returns early and Done was
    // not called.
    QImage image;
    QPainter painter;
    QtCanvas canvas;
};

// A label font, turned by `escapement` tenths of a degree.
void UseLabelFont(QtCanvas &canvas, int escapement)
{
    // Name and size go in first, as the record read below takes the face and the height from the
    // current font. The text colour becomes white as well, so a test that wants another colour
    // sets it after this call.
    canvas.SetFontName("Arial");
    canvas.SetFontSize(12);
    canvas.SetFontColor(clWhite);
    // Reading the current record and changing one field leaves the face and height as they were,
    // so two fonts made here differ in nothing but their turn.
    render::LOGFONT record;
    canvas.GetObject(canvas.FontHandle(), sizeof record, &record);
    record.lfEscapement = escapement;
    canvas.SetFontHandle(canvas.CreateFontIndirect(record));
}

// Counts exact matches. QRect's bottom() and right() are the last row and column inside it, hence
// `<=`: QRect(48, 48, 25, 25) covers 48 to 72. The area has to lie within the image.
int Count(const QImage &image, const QRect &area, QRgb color)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == color;
    return n;
}

// Pixels of white text, smoothed: light, and gray rather than blue.
int CountLight(const QImage &image, const QRect &area)
{
    // All three channels must reach 0xC0. The sheet's blue fails on red and green, the gray of a
    // cell is 0x80 throughout, and a red cell fails on green and blue, so none of these
    // backgrounds is counted. Any other white drawing in the area is counted along with the text.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) >= 0xC0 && qGreen(p) >= 0xC0 && qBlue(p) >= 0xC0;
        }
    return n;
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. The class has no fields, and the tests make their own canvas, Sheet or
// ImageBox, so they can run alone or in any order. Some check single pixels against coordinates
// worked out by hand; others compare two whole images that were drawn in different ways and must
// be equal.
class TestQtCanvas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void compassPixels_data();
    void compassPixels();
    void ringWhiteAllRound_data();
    void ringWhiteAllRound();
    void labelCellAtNsPlace();
    void shapesOnExactCoordinates_data();
    void shapesOnExactCoordinates();
    void clearBrushLeavesInsides();
    void ellipseFillsOverWhatWasDrawn_data();
    void ellipseFillsOverWhatWasDrawn();
    void fontFaceIsTheFontsOwn();
    void labelMeasures_data();
    void labelMeasures();
    void turnedFontMeasuresAsUpright();
    void positiveHeightIsTheCellHeight();
    void fontMadeElsewhereIsTakenByItsRecord();
    void turnedTextGoesCounterclockwise_data();
    void turnedTextGoesCounterclockwise();
    void quarterTurnsMoveTheCellsPixels_data();
    void quarterTurnsMoveTheCellsPixels();
    void escapementsAWholeTurnApartDrawAlike_data();
    void escapementsAWholeTurnApartDrawAlike();
    void textCellFilledOnlyWithSolidBrush();
    void textIsLatin1();
    void imageBoxSquaresAndPaintsAgain();
    void imageBoxResizeMarksAPassDue();
    void smallSidesPaint_data();
    void smallSidesPaint();
    void reusedSurfacePaintsAsAFreshOne_data();
    void reusedSurfacePaintsAsAFreshOne();
    void keptCellsTellTheirDrawingApart_data();
    void keptCellsTellTheirDrawingApart();
    void spansDrawAsThePainter_data();
    void spansDrawAsThePainter();
};

// The pictures and measures here are Arial's, which Liberation Sans shares:
// without it, through fontconfig, none of them can hold.
void TestQtCanvas::initTestCase()
{
    // When initTestCase fails, Qt Test runs none of the other tests, so a missing font shows as
    // one clear message and not as a long list of wrong pixels and widths.
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(16);
    QVERIFY2(QFontInfo(arial).family() == QLatin1String("Liberation Sans"),
             "\"Arial\" does not resolve to Liberation Sans (Debian package fonts-liberation)");
}

void TestQtCanvas::compassPixels_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<render::TCompassType>("type");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<bool>("antialiased");

    // 433 square: ring centred on (216.5, 216.5), radius 186.5, pen 2.
    QTest::newRow("gray face inside the border") << 0 << ctRotateDial << QPoint(10, 216) << Gray << false;
    // The border is two pixels wide: columns 0 and 1 are black and column 2 already shows the
    // face. On the far sides it reaches the last column and row, 432.
    QTest::newRow("black border, left edge") << 0 << ctRotateDial << QPoint(0, 216) << Black << false;
    QTest::newRow("black border, second pixel") << 0 << ctRotateDial << QPoint(1, 216) << Black << false;
    QTest::newRow("face just inside the border") << 0 << ctRotateDial << QPoint(2, 216) << Gray << false;
    QTest::newRow("black border, right edge") << 0 << ctRotateDial << QPoint(432, 216) << Black << false;
    QTest::newRow("black border, bottom edge") << 0 << ctRotateDial << QPoint(100, 432) << Black << false;
    // The ring's middle is at 216.5 - 186.5 = 30 on this row. A pen of 2 spans 29 to 31, which
    // fills pixels 29 and 30 and leaves 28 as face.
    QTest::newRow("white ring, leftmost") << 0 << ctRotateDial << QPoint(30, 216) << White << false;
    QTest::newRow("white ring, outer pixel") << 0 << ctRotateDial << QPoint(29, 216) << White << false;
    QTest::newRow("face outside the ring") << 0 << ctRotateDial << QPoint(28, 216) << Gray << false;
    QTest::newRow("face inside the ring") << 0 << ctRotateDial << QPoint(32, 216) << Gray << false;
    // On the right the middle is at 216.5 + 186.5 = 403 and the pen spans 402 to 404, so pixel 403
    // is the outer one here, where on the left it was 29.
    QTest::newRow("white ring, rightmost") << 0 << ctRotateDial << QPoint(403, 216) << White << false;
    QTest::newRow("pointer up: red tip") << 0 << ctRotateDial << QPoint(216, 80) << Red << false;
    QTest::newRow("pointer up: black tail") << 0 << ctRotateDial << QPoint(216, 350) << Black << false;
    // Headings run clockwise from straight up, so 90 points right. The tail lies on the opposite
    // side of the centre, and the row after it checks that nothing of the pointer stayed upright.
    QTest::newRow("pointer h90: red tip to the right") << 90 << ctRotatePointer << QPoint(330, 216) << Red << false;
    QTest::newRow("pointer h90: black tail to the left") << 90 << ctRotatePointer << QPoint(100, 216) << Black << false;
    QTest::newRow("pointer h90: nothing above") << 90 << ctRotatePointer << QPoint(216, 100) << Gray << false;
    // The two points mirror each other about the centre: (290, 142) is about 74 pixels right and
    // 74 up, (142, 290) the same distance left and down.
    QTest::newRow("pointer h45: red tip up right") << 45 << ctRotatePointer << QPoint(290, 142) << Red << false;
    QTest::newRow("pointer h45: black tail down left") << 45 << ctRotatePointer << QPoint(142, 290) << Black << false;
    // Radius 171 at 45 degrees down-right: only a long tick reaches in there,
    // and the dial turned by 45 brings the long tick of S to it.
    QTest::newRow("dial h0: no long tick at 45") << 0 << ctRotateDial << QPoint(337, 337) << Gray << false;
    QTest::newRow("dial h45: long tick of S at 45") << 45 << ctRotateDial << QPoint(337, 337) << White << false;
    // Also at radius 171, straight to the right. Turning the dial by 45 moves its marks
    // counterclockwise on the screen, so the place where E stood then shows what was 45 degrees
    // further round, midway between E and S, and no long tick reaches in there.
    QTest::newRow("dial h0: long tick of E to the right") << 0 << ctRotateDial << QPoint(387, 216) << White << false;
    QTest::newRow("dial h45: no long tick to the right") << 45 << ctRotateDial << QPoint(387, 216) << Gray << false;
    // Smoothed edges leave the colours inside shapes and pens as they were.
    QTest::newRow("smoothed: face") << 0 << ctRotateDial << QPoint(10, 216) << Gray << true;
    QTest::newRow("smoothed: border") << 0 << ctRotateDial << QPoint(0, 216) << Black << true;
    QTest::newRow("smoothed: ring, leftmost") << 0 << ctRotateDial << QPoint(30, 216) << White << true;
    QTest::newRow("smoothed: red tip") << 90 << ctRotatePointer << QPoint(330, 216) << Red << true;
    QTest::newRow("smoothed: long tick of E") << 0 << ctRotateDial << QPoint(387, 216) << White << true;
}

void TestQtCanvas::compassPixels()
{
    QFETCH(int, heading);
    QFETCH(render::TCompassType, type);
    QFETCH(QPoint, at);
    QFETCH(QRgb, color);
    QFETCH(bool, antialiased);

    const QImage image = PaintCompass(433, 433, heading, type, antialiased);
    // Compared as hexadecimal text so that a failure prints a readable colour, ffff0000 and not
    // 4294901760.
    QCOMPARE(QString::number(image.pixel(at), 16), QString::number(color, 16));
}

void TestQtCanvas::ringWhiteAllRound_data()
{
    QTest::addColumn<bool>("antialiased");
    QTest::newRow("aliased") << false;
    QTest::newRow("smoothed") << true;
}

void TestQtCanvas::ringWhiteAllRound()
{
    QFETCH(bool, antialiased);

    // 433 square: the ring's pen runs from radius 185.5 to 187.5 about
    // (216.5, 216.5). Every tenth of a degree, the pixel on its middle is
    // white, and the face shows beyond its outer edge and, half-way between
    // two ticks, inside its inner edge. The pointer, straight up, is left out.
    const QImage image = PaintCompass(433, 433, 0, ctRotateDial, antialiased);
    // The angle starts at the right and grows clockwise on the screen, since y points down: 900 is
    // straight down and 2700 straight up. The test below skips 881 to 919 and 2681 to 2719, just
    // under two degrees on either side of the pointer's line.
    for (int tenth = 0; tenth < 3600; ++tenth) {
        if (std::abs(tenth - 900) < 20 || std::abs(tenth - 2700) < 20)
            continue;
        const qreal t = tenth * M_PI / 1800;
        // Pixel k covers k up to k + 1, so rounding down finds the pixel that holds a point. At
        // angle 0 and radius 186.5 the point is (403, 216.5), in pixel (403, 216).
        auto at = [t](qreal r) { return QPoint(qFloor(216.5 + r * std::cos(t)), qFloor(216.5 + r * std::sin(t))); };
        // Smoothed, the pen may only partly cover a pixel on its middle.
        const QRgb mid = image.pixel(at(186.5));
        const bool white = antialiased ? qRed(mid) >= 0xC0 && qBlue(mid) >= 0xC0 : mid == White;
        QVERIFY2(white, qPrintable(QString("tenth %1: %2").arg(tenth).arg(mid, 0, 16)));
        // No part of a pixel is further than its diagonal, about 1.42, from a point inside it.
        // From 189.6 the pixel therefore stays beyond 188.1, clear of the pen's outer edge at
        // 187.5, and from 182.4 it stays below 183.9, clear of the inner edge at 185.5. That is
        // why both can be tested for exact gray even when smoothed.
        QVERIFY2(image.pixel(at(189.6)) == Gray, qPrintable(QString("tenth %1").arg(tenth)));
        // True at 2.5, 7.5, 12.5 degrees and so on. Nearer to a multiple of 5 degrees, the inner
        // point could land on a tick.
        if (tenth % 50 == 25)
            QVERIFY2(image.pixel(at(182.4)) == Gray, qPrintable(QString("tenth %1").arg(tenth)));
    }
}

void TestQtCanvas::labelCellAtNsPlace()
{
    // 433 square at heading 0: " N " measures 20 x 18 with its cell's
    // top-left at (207, 59), turned a tenth of a degree.
    const QImage image = PaintCompass(433, 433, 0, ctRotateDial);
    // One pixel is taken off each side of the 20 x 18 cell, because the slight turn can blend the
    // cell's edge with what lies around it.
    const QRect cell(208, 60, 18, 16);
    const int white = CountLight(image, cell);
    const int gray = Count(image, cell, Gray);
    QVERIFY2(white >= 15, qPrintable(QString::number(white)));
    // The area has 288 pixels, so more than 144 must be plain gray: the letter is there, but the
    // cell behind it is still the brush's colour.
    QVERIFY2(gray > cell.width() * cell.height() / 2, qPrintable(QString::number(gray)));
    // Nothing as light beside it: what is light in the cell is its text.
    QCOMPARE(CountLight(image, QRect(195, 60, 10, 16)), 0);
}

void TestQtCanvas::shapesOnExactCoordinates_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRgb>("color");

    // Rectangle (10, 10, 30, 30), pen 2 centred on the edges x = 10 and 30.
    QTest::newRow("rectangle: outside left") << "rect" << QPoint(8, 20) << Blue;
    // A pen of 2 on x = 10 spans 9 to 11 and fills columns 9 and 10; on x = 30 it fills 29 and 30.
    // The brush is left with columns 11 to 28.
    QTest::newRow("rectangle: pen left of x1") << "rect" << QPoint(9, 20) << Black;
    QTest::newRow("rectangle: pen on x1") << "rect" << QPoint(10, 20) << Black;
    QTest::newRow("rectangle: brush inside") << "rect" << QPoint(11, 20) << White;
    QTest::newRow("rectangle: pen left of x2") << "rect" << QPoint(29, 20) << Black;
    QTest::newRow("rectangle: pen on x2") << "rect" << QPoint(30, 20) << Black;
    QTest::newRow("rectangle: outside right") << "rect" << QPoint(31, 20) << Blue;
    QTest::newRow("rectangle: square corner") << "rect" << QPoint(9, 9) << Black;
    // Line (10, 50) to (30, 50), pen 2: rows 49 and 50, columns 10 to 29.
    QTest::newRow("line: first pixel") << "line" << QPoint(10, 50) << Black;
    QTest::newRow("line: row above the point") << "line" << QPoint(10, 49) << Black;
    QTest::newRow("line: last pixel") << "line" << QPoint(29, 50) << Black;
    QTest::newRow("line: flat end") << "line" << QPoint(30, 50) << Blue;
    QTest::newRow("line: before its start") << "line" << QPoint(9, 50) << Blue;
    QTest::newRow("line: below") << "line" << QPoint(20, 51) << Blue;
    // Ellipse in (40, 10, 80, 50): a circle centred on (60, 30), radius 20.
    QTest::newRow("ellipse: brush at the centre") << "ellipse" << QPoint(60, 30) << White;
    QTest::newRow("ellipse: pen at the left") << "ellipse" << QPoint(40, 30) << Black;
    QTest::newRow("ellipse: pen at the top") << "ellipse" << QPoint(60, 10) << Black;
    // This corner point is 18 across and 18 down from the centre, about 25 away, while the pen
    // ends at radius 21. A shape that filled its whole box would fail here.
    QTest::newRow("ellipse: corner of its box") << "ellipse" << QPoint(42, 12) << Blue;
    QTest::newRow("ellipse: outside on the left") << "ellipse" << QPoint(38, 30) << Blue;
    // Triangle (90, 10), (110, 50), (70, 50), closed.
    QTest::newRow("polygon: brush inside") << "polygon" << QPoint(90, 40) << White;
    QTest::newRow("polygon: closing edge") << "polygon" << QPoint(90, 50) << Black;
    // At y = 20 the triangle has come down a quarter of its height and is only 10 wide, from 85 to
    // 95, so 75 is well outside although it is within the triangle's bounding box.
    QTest::newRow("polygon: outside") << "polygon" << QPoint(75, 20) << Blue;
}

void TestQtCanvas::shapesOnExactCoordinates()
{
    QFETCH(QString, shape);
    QFETCH(QPoint, at);
    QFETCH(QRgb, color);

    Sheet sheet;
    // The expected pixels hold for this width: an even pen on a whole coordinate covers the same
    // number of pixels on both sides of it.
    sheet.canvas.SetPenWidth(2);
    if (shape == "rect") {
        sheet.canvas.Rectangle({10, 10, 30, 30});
    } else if (shape == "line") {
        sheet.canvas.MoveTo(10, 50);
        sheet.canvas.LineTo(30, 50);
    } else if (shape == "ellipse") {
        sheet.canvas.Ellipse(40, 10, 80, 50);
    } else {
        const render::TPoint points[] = {{90, 10}, {110, 50}, {70, 50}};
        sheet.canvas.Polygon(points);
    }
    const QImage &image = sheet.Done();
    QCOMPARE(QString::number(image.pixel(at), 16), QString::number(color, 16));
}

void TestQtCanvas::clearBrushLeavesInsides()
{
    Sheet sheet;
    sheet.canvas.SetPenWidth(2);
    // The brush colour stays white, so blue at the two inner points shows that the style alone
    // stops the fill. The pen is not affected by it and still draws both outlines.
    sheet.canvas.SetBrushStyle(render::TBrushStyle::bsClear);
    sheet.canvas.Rectangle({10, 10, 30, 30});
    sheet.canvas.Ellipse(40, 10, 80, 50);
    const QImage &image = sheet.Done();
    QCOMPARE(image.pixel(20, 20), Blue);
    QCOMPARE(image.pixel(60, 30), Blue);
    QCOMPARE(image.pixel(10, 20), Black);
    QCOMPARE(image.pixel(40, 30), Black);
}

void TestQtCanvas::ellipseFillsOverWhatWasDrawn_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRgb>("color");

    // A white rectangle, something drawn on it, then a white ellipse in
    // (40, 40, 80, 80): the ellipse's fill covers what was drawn.
    QTest::newRow("nothing") << "nothing" << QPoint(60, 60) << White;
    QTest::newRow("a line across the ellipse") << "line" << QPoint(60, 60) << White;
    QTest::newRow("text inside the ellipse") << "text" << QPoint(60, 60) << White;
    // The points are chosen where the drawing in between would show if the fill were left out. At
    // y = 58 this triangle runs from about 52 to 68, so (60, 58) is black until the ellipse covers
    // it.
    QTest::newRow("a black triangle") << "polygon" << QPoint(60, 58) << White;
    QTest::newRow("another ellipse, red inside") << "ellipse" << QPoint(60, 60) << White;
    QTest::newRow("a red brush for the ellipse") << "red brush" << QPoint(60, 60) << Red;
    // The small rectangle ends at 60, and its pen on that edge at pixel 60, so (70, 60) lies on
    // the bare blue sheet. White there can only come from the ellipse itself.
    QTest::newRow("the ellipse reaching past the rectangle") << "small rectangle" << QPoint(70, 60) << White;
}

void TestQtCanvas::ellipseFillsOverWhatWasDrawn()
{
    QFETCH(QString, between);
    QFETCH(QPoint, at);
    QFETCH(QRgb, color);

    Sheet sheet;
    // The shapes are called through the base interface. UseLabelFont needs the QtCanvas itself and
    // so takes sheet.canvas.
    render::Canvas &c = sheet.canvas;
    c.SetPenWidth(2);
    c.Rectangle(between == "small rectangle" ? render::TRect{5, 5, 60, 60} : render::TRect{5, 5, 115, 115});
    if (between == "line") {
        c.MoveTo(45, 60);
        c.LineTo(75, 60);
    } else if (between == "text") {
        UseLabelFont(sheet.canvas, 0);
        c.SetFontColor(clBlack);
        c.SetBrushColor(clRed);
        c.TextOut(50, 52, " N ");
        // The brush goes back to white after each drawing in another colour, so that the last
        // ellipse is filled with the colour its rows expect. The "red brush" case leaves it red on
        // purpose.
        c.SetBrushColor(clWhite);
    } else if (between == "polygon") {
        const render::TPoint points[] = {{60, 45}, {75, 70}, {45, 70}};
        c.SetBrushColor(clBlack);
        c.Polygon(points);
        c.SetBrushColor(clWhite);
    } else if (between == "ellipse") {
        c.SetBrushColor(clRed);
        c.Ellipse(50, 50, 70, 70);
        c.SetBrushColor(clWhite);
    } else if (between == "red brush") {
        c.SetBrushColor(clRed);
    }
    c.Ellipse(40, 40, 80, 80);
    const QImage &image = sheet.Done();
    QCOMPARE(QString::number(image.pixel(at), 16), QString::number(color, 16));
    // The square covers pixels 48 to 72. Its farthest corner, (73, 73), is about 18.4 from the
    // centre (60, 60), inside the pen's inner edge at 19, so every pixel of it belongs to the fill
    // and one leftover is enough to fail.
    if (between != "red brush")
        QCOMPARE(Count(image, QRect(48, 48, 25, 25), White), 25 * 25);
}

// A 12-point font at 96 dpi is 16 pixels high, and the raw face that the
// turned labels draw their glyphs from is that font's own.
void TestQtCanvas::fontFaceIsTheFontsOwn()
{
    QtCanvas canvas(96);
    canvas.SetFontName("Arial");
    canvas.SetFontSize(12);
    // The handle is typed as the base font. The cast to a reference throws std::bad_cast if the
    // canvas made any other kind, so the lines below can rely on having a QtFont.
    const auto &font = dynamic_cast<const QtFont &>(canvas.FontHandle());
    const QFontInfo info(font.Face().Font);
    // Points are 1/72 inch: 12 * 96 / 72 = 16.
    QCOMPARE(info.pixelSize(), 16);
    QCOMPARE(font.Face().Raw.familyName(), info.family());
    QCOMPARE(font.Face().Raw.pixelSize(), 16.0);
}

void TestQtCanvas::labelMeasures_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // Arial's own measures at 12 points, which Liberation Sans shares.
    QTest::newRow("N at 96 dpi") << 96 << " N " << 20 << 18;
    QTest::newRow("W at 96 dpi") << 96 << " W " << 24 << 18;
    QTest::newRow("120 at 96 dpi") << 96 << " 120 " << 36 << 18;
    // The larger size has to be measured and not scaled from the rows above: 18 * 20 / 16 would be
    // 22.5, which is not a whole pixel height.
    QTest::newRow("N at 120 dpi, 20 pixels") << 120 << " N " << 26 << 22;
}

void TestQtCanvas::labelMeasures()
{
    QFETCH(int, dpi);
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, height);

    QtCanvas canvas(dpi);
    canvas.SetFontName("Arial");
    canvas.SetFontSize(12);
    const std::string s = text.toStdString();
    QCOMPARE(canvas.TextWidth(s), width);
    QCOMPARE(canvas.TextHeight(s), height);
}

void TestQtCanvas::turnedFontMeasuresAsUpright()
{
    QtCanvas canvas(96);
    UseLabelFont(canvas, 0);
    const int w = canvas.TextWidth(" 240 ");
    const int h = canvas.TextHeight(" 240 ");
    // The label's size is that of its upright text, not of the box around the turned text. The
    // values include slanted ones and ones past a whole turn: 4499 is 3600 + 899 and 8099 is 7200
    // + 899.
    for (int e : {1199, 2250, 4499, 8099}) {
        UseLabelFont(canvas, e);
        QCOMPARE(canvas.TextWidth(" 240 "), w);
        QCOMPARE(canvas.TextHeight(" 240 "), h);
    }
}

void TestQtCanvas::positiveHeightIsTheCellHeight()
{
    // lfHeight > 0 asks for ascent plus descent: 18 is the 16-pixel em.
    QtCanvas canvas(96);
    render::LOGFONT record;
    std::strcpy(record.lfFaceName, "Arial");
    record.lfHeight = 18;
    canvas.SetFontHandle(canvas.CreateFontIndirect(record));
    QCOMPARE(canvas.TextHeight(" N "), 18);
    QCOMPARE(dynamic_cast<const QtFont &>(canvas.FontHandle()).Face().Font.pixelSize(), 16);
}

void TestQtCanvas::fontMadeElsewhereIsTakenByItsRecord()
{
    QtCanvas canvas(96);
    UseLabelFont(canvas, 0);
    const int width = canvas.TextWidth(" 60 ");
    // A copy, so the record can be changed and used after the font it came from has been replaced.
    render::LOGFONT record = canvas.FontHandle().Record();
    record.lfEscapement = 900;
    // This is a plain render::Font and not a QtFont. The canvas takes ownership and must go by the
    // record: the checks below want the same width, the new escapement and a QtFont as the handle.
    canvas.SetFontHandle(std::make_unique<render::Font>(record));
    QCOMPARE(canvas.TextWidth(" 60 "), width);
    QCOMPARE(canvas.FontHandle().Record().lfEscapement, 900);
    QVERIFY(dynamic_cast<const QtFont *>(&canvas.FontHandle()));
}

void TestQtCanvas::turnedTextGoesCounterclockwise_data()
{
    QTest::addColumn<int>("escapement");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("outside");

    // " N " at (60, 60): a 20 x 18 cell. `inside` is where its point (4, 14),
    // left of the glyph, lands turned counterclockwise on the screen;
    // `outside` is where the cell must not be.
    QTest::newRow("0: right and down") << 0 << QPoint(64, 74) << QPoint(64, 54);
    // A quarter turn counterclockwise takes an offset (x, y) on the screen to (y, -x), so (4, 14)
    // becomes (14, -4) and lands on (74, 56). Applied again it gives (-4, -14), the point of the
    // 1800 row.
    QTest::newRow("900: a quarter turn counterclockwise") << 900 << QPoint(74, 56) << QPoint(46, 64);
    QTest::newRow("1800: upside down") << 1800 << QPoint(56, 46) << QPoint(64, 74);
    QTest::newRow("2700: a quarter turn clockwise") << 2700 << QPoint(46, 64) << QPoint(74, 56);
    QTest::newRow("-900: as 2700") << -900 << QPoint(46, 64) << QPoint(74, 56);
    QTest::newRow("4500: as 900") << 4500 << QPoint(74, 56) << QPoint(46, 64);
    // At 45 degrees, (4, 14) goes to ((4 + 14) * 0.707, (14 - 4) * 0.707), about (12.7, 7.1),
    // which is in pixel (72, 67). Turned the wrong way, the cell would cover the outside point.
    QTest::newRow("450: up the diagonal, not down") << 450 << QPoint(72, 67) << QPoint(52, 72);
}

void TestQtCanvas::turnedTextGoesCounterclockwise()
{
    QFETCH(int, escapement);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, outside);

    Sheet sheet;
    sheet.canvas.SetBrushColor(clGray);
    UseLabelFont(sheet.canvas, escapement);
    QCOMPARE(sheet.canvas.TextWidth(" N "), 20);
    sheet.canvas.TextOut(60, 60, " N ");
    const QImage &image = sheet.Done();
    // Gray cell, with no blue of the sheet left in it; the sheet elsewhere.
    const QRgb in = image.pixel(inside);
    // Equal red and blue mean that none of the sheet shows through: a blend with it would have
    // more blue than red. The value may exceed 0x80, as a smoothed glyph edge can lighten the
    // gray.
    QVERIFY2(qRed(in) == qBlue(in) && qRed(in) >= 0x80, qPrintable(QString::number(in, 16)));
    QCOMPARE(QString::number(image.pixel(outside), 16), QString::number(Blue, 16));
    QVERIFY(CountLight(image, image.rect()) > 10);
    // Writing moves the pen position right by the upright width, 60 + 20 = 80, whatever the turn,
    // and ending the canvas does not reset it.
    QCOMPARE(sheet.canvas.PenPos(), (render::TPoint{80, 60}));
}

void TestQtCanvas::quarterTurnsMoveTheCellsPixels_data()
{
    QTest::addColumn<int>("escapement");
    // QTransform's arguments give x' = m11 * x + m21 * y + dx and y' = m12 * x + m22 * y + dy. For
    // 900 that is (60 + j, 59 - i). The offset is 59 and not 60 because pixels are moved, not
    // corners: the centre of pixel (0, 0) turns to (60.5, 59.5), which is in row 59.
    QTest::addColumn<QTransform>("toTurned"); // pixel (i, j) of the upright cell to its turned pixel

    // " N " at (60, 60), its 20 x 18 cell solid gray. A quarter turn puts
    // every pixel's centre on another pixel's centre: the turned cell must
    // be the upright one's pixels, moved, with nothing blended.
    QTest::newRow("900: a quarter turn counterclockwise") << 900 << QTransform(0, -1, 1, 0, 60, 59);
    QTest::newRow("1800: upside down") << 1800 << QTransform(-1, 0, 0, -1, 59, 59);
    QTest::newRow("2700: a quarter turn clockwise") << 2700 << QTransform(0, 1, -1, 0, 59, 60);
    QTest::newRow("-2700: as 900") << -2700 << QTransform(0, -1, 1, 0, 60, 59);
}

void TestQtCanvas::quarterTurnsMoveTheCellsPixels()
{
    QFETCH(int, escapement);
    QFETCH(QTransform, toTurned);

    // The lambda returns a QImage by value, so the picture outlives the sheet, which is destroyed
    // on return.
    auto draw = [](int e) {
        Sheet sheet;
        sheet.canvas.SetBrushColor(clGray);
        UseLabelFont(sheet.canvas, e);
        sheet.canvas.TextOut(60, 60, " N ");
        return sheet.Done();
    };
    const QImage upright = draw(0);
    const QImage turned = draw(escapement);
    // Makes sure there is text in the upright cell; otherwise the comparison would pass on two
    // plain gray cells.
    QVERIFY(CountLight(upright, QRect(60, 60, 20, 18)) > 10);
    int moved = 0;
    for (int j = 0; j < 18; ++j)
        for (int i = 0; i < 20; ++i) {
            const QPoint to = toTurned.map(QPoint(i, j));
            const QRgb was = upright.pixel(60 + i, 60 + j);
            QVERIFY2(turned.pixel(to) == was, qPrintable(QString("(%1, %2) to (%3, %4): %5, not %6")
                                                             .arg(i).arg(j).arg(to.x()).arg(to.y())
                                                             .arg(turned.pixel(to), 0, 16).arg(was, 0, 16)));
            ++moved;
        }
    // Around the turned cell, the sheet as it was.
    const QRect cell = toTurned.mapRect(QRect(0, 0, 20, 18));
    // The rectangle grown by a pixel on each side has (w + 2) * (h + 2) pixels, of which the cell
    // takes w * h. That leaves 2 * (w + h) + 4 blue ones, 80 for this cell; a pixel blended at the
    // cell's edge would make it fewer.
    QCOMPARE(Count(turned, cell.adjusted(-1, -1, 1, 1), Blue), 2 * (cell.width() + cell.height()) + 4);
    QCOMPARE(moved, 20 * 18);
}

void TestQtCanvas::escapementsAWholeTurnApartDrawAlike_data()
{
    QTest::addColumn<int>("escapement");
    QTest::addColumn<int>("turns");

    QTest::newRow("3599 and 7199") << 3599 << 1;
    QTest::newRow("2699 and 6299") << 2699 << 1;
    QTest::newRow("1500 and 8700, two turns") << 1500 << 2;
    QTest::newRow("-900 and 2700") << -900 << 1;
    QTest::newRow("4049 and 449, a turn back") << 4049 << -1;
}

void TestQtCanvas::escapementsAWholeTurnApartDrawAlike()
{
    QFETCH(int, escapement);
    QFETCH(int, turns);

    auto draw = [](int e) {
        Sheet sheet;
        sheet.canvas.SetBrushColor(clGray);
        UseLabelFont(sheet.canvas, e);
        sheet.canvas.TextOut(60, 60, " 150 ");
        return sheet.Done();
    };
    const QImage a = draw(escapement);
    QCOMPARE(draw(escapement + 3600 * turns), a);
    // A quarter turn more must change the picture. Without this check, a canvas that ignored the
    // escapement would pass.
    QVERIFY(draw(escapement + 900) != a);
}

void TestQtCanvas::textCellFilledOnlyWithSolidBrush()
{
    for (const auto style : {render::TBrushStyle::bsSolid, render::TBrushStyle::bsClear}) {
        Sheet sheet;
        sheet.canvas.SetBrushColor(clRed);
        sheet.canvas.SetBrushStyle(style);
        UseLabelFont(sheet.canvas, 0);
        sheet.canvas.TextOut(20, 20, " 30 ");
        const QImage &image = sheet.Done();
        // " 30 " measures 27 x 18, so the cell's last pixel is (46, 37) and (47, 38) is just
        // outside. The spaces around the digits keep the glyphs out of the corners, which
        // therefore show the background alone.
        const QRect cell(20, 20, 27, 18);
        const bool solid = style == render::TBrushStyle::bsSolid;
        QCOMPARE(image.pixel(cell.topLeft()), solid ? Red : Blue);
        QCOMPARE(image.pixel(cell.bottomRight()), solid ? Red : Blue);
        QCOMPARE(image.pixel(cell.bottomRight() + QPoint(1, 1)), Blue);
        QVERIFY(CountLight(image, cell) > 10);
    }
}

void TestQtCanvas::textIsLatin1()
{
    // "\xC5" is A with a ring in Latin-1, one character wide as A is.
    QtCanvas canvas(96);
    canvas.SetFontName("Arial");
    canvas.SetFontSize(12);
    QCOMPARE(canvas.TextWidth("\xC5"), canvas.TextWidth("A"));
    // Two of these bytes must be wider than one, which rules out a width that comes from dropped
    // characters or from reading the pair as a single one.
    QVERIFY(canvas.TextWidth("\xC5\xC5") > canvas.TextWidth("\xC5"));
}

void TestQtCanvas::imageBoxSquaresAndPaintsAgain()
{
    ImageBox box(433, 457);
    QList<QSize> passes;
    // Paint returns the number of passes it made and calls back with the size of each. The first
    // runs at the given size, after which the box takes the shorter side for both, and the second
    // paints the square.
    QCOMPARE(box.Paint(45, ctRotateDial, [&](int w, int h) { passes << QSize(w, h); }), 2);
    QCOMPARE(passes, (QList<QSize>{{433, 457}, {433, 433}}));
    QCOMPARE(box.Image().size(), QSize(433, 433));
    QVERIFY(!box.PassDue());
    QCOMPARE(box.Image(), PaintCompass(433, 433, 45, ctRotateDial));
}

void TestQtCanvas::imageBoxResizeMarksAPassDue()
{
    ImageBox box(100, 80);
    // Setting the width it already has changes nothing. A different width resizes the image at
    // once, to 120 x 80, and leaves the painting and squaring to the next Paint.
    box.SetWidth(100);
    QVERIFY(!box.PassDue());
    box.SetWidth(120);
    QVERIFY(box.PassDue());
    QCOMPARE(box.Image().size(), QSize(120, 80));
    QCOMPARE(box.Paint(0, ctRotateDial), 2);
    QVERIFY(!box.PassDue());
    QCOMPARE(box.Image().size(), QSize(80, 80));
}

void TestQtCanvas::smallSidesPaint_data()
{
    QTest::addColumn<int>("side");
    // The ring's box is the side less 60: 433 gives 373, twice the radius of 186.5. So 61 leaves
    // one pixel, 60 none, and 30 a radius of -15. These sides must paint without failing.
    QTest::newRow("61: one-pixel ring box") << 61;
    QTest::newRow("60: empty ring box") << 60;
    QTest::newRow("30: radius below zero") << 30;
    QTest::newRow("1") << 1;
    QTest::newRow("0: nothing to paint on") << 0;
}

void TestQtCanvas::smallSidesPaint()
{
    QFETCH(int, side);
    // The extra height makes the box oblong, so two passes are due at each of these sides, even
    // for 0 x 10, which becomes 0 x 0. A picture with no pixels has no corner to read, hence the
    // condition further down.
    ImageBox box(side, side + 10);
    QCOMPARE(box.Paint(45, ctRotatePointer), 2);
    QCOMPARE(box.Image().size(), QSize(side, side));
    if (side > 0)
        QCOMPARE(box.Image().pixel(0, 0), Black);
}

void TestQtCanvas::reusedSurfacePaintsAsAFreshOne_data()
{
    QTest::addColumn<render::TCompassType>("type");
    QTest::addColumn<bool>("antialiased");
    QTest::newRow("rotate dial") << ctRotateDial << false;
    QTest::newRow("rotate pointer") << ctRotatePointer << false;
    QTest::newRow("rotate dial, smoothed") << ctRotateDial << true;
    QTest::newRow("rotate pointer, smoothed") << ctRotatePointer << true;
}

void TestQtCanvas::reusedSurfacePaintsAsAFreshOne()
{
    // The surface keeps its text cells, upright and turned, between paints,
    // and within one paint the label face: a cell drawn again from what was
    // kept, after other headings and more cells than are kept, must show
    // what a fresh surface draws.
    QFETCH(render::TCompassType, type);
    QFETCH(bool, antialiased);
    const QImage fresh = PaintCompass(433, 433, 45, type, antialiased);
    ImageBox reused(433, 433);
    reused.Surface().SetAntialiased(antialiased);
    reused.Paint(45, type);
    QCOMPARE(reused.Image(), fresh);
    // The same heading again, when the cells just drawn can be used as they are.
    reused.Paint(45, type);
    QCOMPARE(reused.Image(), fresh);
    // 405 is 45 and a whole turn, so it must not disturb what is kept for 45.
    for (int heading : {10, 200, 359, 405})
        reused.Paint(heading, type);
    reused.Paint(45, type);
    QCOMPARE(reused.Image(), fresh);
    // These are 22 headings from 0 to 357. The dial is turned whatever the row's type, because
    // that puts the labels at new angles each time and fills the store with other cells.
    for (int heading = 0; heading < 360; heading += 17)
        reused.Paint(heading, ctRotateDial);
    reused.Paint(45, type);
    QCOMPARE(reused.Image(), fresh);
}

void TestQtCanvas::keptCellsTellTheirDrawingApart_data()
{
    // The number tells the `write` lambda which one setting to alter: a new row needs a new number
    // here and a branch there.
    QTest::addColumn<int>("change");
    QTest::newRow("brush colour") << 0;
    QTest::newRow("text colour") << 1;
    QTest::newRow("font size") << 2;
    QTest::newRow("turn") << 3;
    QTest::newRow("clear brush") << 4;
    QTest::newRow("text") << 5;
}

void TestQtCanvas::keptCellsTellTheirDrawingApart()
{
    // A label written once, then again with one thing changed, on the same
    // surface: the second must be what a fresh surface writes, not the
    // first one's kept cell.
    QFETCH(int, change);
    auto write = [change](Sheet &sheet, bool changed) {
        sheet.canvas.SetBrushColor(changed && change == 0 ? clRed : clGray);
        sheet.canvas.SetBrushStyle(changed && change == 4 ? render::TBrushStyle::bsClear
                                                          : render::TBrushStyle::bsSolid);
        // One tenth of a degree is the smallest step an escapement can take, so even neighbouring
        // turns must not share a cell.
        UseLabelFont(sheet.canvas, changed && change == 3 ? 451 : 450);
        // This has to follow UseLabelFont, which sets the text colour to white.
        if (changed && change == 1)
            sheet.canvas.SetFontColor(clBlack);
        if (changed && change == 2) {
            render::LOGFONT record;
            sheet.canvas.GetObject(sheet.canvas.FontHandle(), sizeof record, &record);
            record.lfHeight -= 1;
            sheet.canvas.SetFontHandle(sheet.canvas.CreateFontIndirect(record));
        }
        sheet.canvas.TextOut(40, 60, changed && change == 5 ? " 150 " : " 120 ");
    };
    Sheet reused;
    write(reused, false);
    // The same canvas goes on to a second drawing, with whatever it kept from the first. The sheet
    // is made blue again in between, since the first label would otherwise still be there and show
    // beside or under the second.
    reused.canvas.End();
    reused.painter.end();
    reused.image.fill(Blue);
    reused.painter.begin(&reused.image);
    reused.canvas.Begin(reused.painter);
    write(reused, true);
    Sheet fresh;
    write(fresh, true);
    QCOMPARE(reused.Done(), fresh.Done());
}

void TestQtCanvas::spansDrawAsThePainter_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<bool>("solid");

    QTest::newRow("pen 2, solid brush") << 120 << 2 << true;
    QTest::newRow("pen 3, solid brush") << 120 << 3 << true;
    QTest::newRow("pen 5, clear brush") << 120 << 5 << false;
    QTest::newRow("pen 1, which Qt draws cosmetic") << 120 << 1 << true;
    QTest::newRow("pen 0") << 120 << 0 << true;
    QTest::newRow("a 9-pixel sheet, every shape past its edges") << 9 << 2 << true;
}

// The surface's calls on one sheet, with shapes written as spans and with
// every shape through QPainter: the same pixels, whatever the pen, with
// shapes in other colours drawn over lines still held back, and drawn again
// on the next paint from the spans kept.
void TestQtCanvas::spansDrawAsThePainter()
{
    QFETCH(int, side);
    QFETCH(int, penWidth);
    QFETCH(bool, solid);

    // `shift` moves the rectangle's right side, the left of the second ellipse, the ends of the
    // red lines and one corner of the triangle. The circle and the square stay put, so a repaint
    // mixes shapes seen before with new ones.
    const auto paint = [&](QtCanvas &canvas, QImage &image, int shift) {
        image.fill(Blue);
        QPainter painter(&image);
        canvas.Begin(painter);
        canvas.SetPenWidth(penWidth);
        canvas.SetBrushStyle(solid ? render::TBrushStyle::bsSolid : render::TBrushStyle::bsClear);
        canvas.SetPenColor(clWhite);
        canvas.SetBrushColor(clGray);
        canvas.Rectangle({3, 3, 90 + shift, 70});
        canvas.Ellipse(10, 12, 80, 82);          // a circle
        canvas.Ellipse(20 + shift, 5, 101, 44);  // an ellipse, drawn by QPainter
        canvas.SetPenColor(clRed);
        // The ends fall between 25 and 94 on both axes. For i = 3 and no shift, 111 % 70 - 35 = 6
        // and 159 % 70 - 35 = -16, so the line runs to (66, 44). All twelve start at (60, 60) and
        // overlap there.
        for (int i = 0; i < 12; ++i) {           // lines, held back until the pen changes
            canvas.MoveTo(60, 60);
            canvas.LineTo(60 + (i * 37 + shift) % 70 - 35, 60 + (i * 53) % 70 - 35);
        }
        // The red lines must be on the image before the black-edged shapes that cross them; drawn
        // later, they would lie on top.
        canvas.SetPenColor(clBlack);
        canvas.SetBrushColor(clRed);
        const std::array<render::TPoint, 3> triangle{{{5, 100}, {110 - shift, 64}, {40, 118}}};
        canvas.Polygon(triangle);
        const std::array<render::TPoint, 4> square{{{70, 80}, {100, 80}, {100, 110}, {70, 110}}};
        canvas.Polygon(square);                  // a rectangle, which Qt fills as one
        canvas.SetPenColor(clWhite);
        canvas.MoveTo(0, 119);
        canvas.LineTo(119, 0);
        canvas.MoveTo(-20, 50);                  // past the sheet's edges
        canvas.LineTo(140, 58);
        // No change of pen follows the last two lines, so End has to draw any that are held back,
        // while the local painter still exists.
        canvas.End();
    };
    QtCanvas spans(96);
    QtCanvas painter(96);
    // This canvas is the reference: it sends every shape through QPainter.
    painter.SetWritesSpans(false);
    QImage withSpans(side, side, QImage::Format_RGB32);
    QImage withPainter(side, side, QImage::Format_RGB32);
    // Both canvases live through the four rounds, so what they keep carries over. The second 0
    // repeats the first, 7 brings other shapes, and the last 0 must still give the first picture.
    for (int shift : {0, 0, 7, 0}) { // again, with the spans kept, and after others
        paint(spans, withSpans, shift);
        paint(painter, withPainter, shift);
        QCOMPARE(withSpans, withPainter);
    }
}

QTEST_MAIN(TestQtCanvas)
#include "tst_qtcanvas.moc"
