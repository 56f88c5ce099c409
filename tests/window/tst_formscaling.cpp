// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "FormScaling.h"
#include "IntegerScale.h"

#include <climits>

#include <QTest>

class TestFormScaling : public QObject {
    Q_OBJECT

private slots:
    void mulDiv_data();
    void mulDiv();
    void windowFontHeight_data();
    void windowFontHeight();
    void bounds_data();
    void bounds();
    void touchingControlsStillTouch();
    void ownFontHeight_data();
    void ownFontHeight();
    void clientSize_data();
    void clientSize();
    void fittingFontHeight_data();
    void fittingFontHeight();
    void centredPosition_data();
    void centredPosition();
};

// The result is a x b / c, rounded to nearest with halves away from zero: 8 x 13 / 16 = 6.5 gives
// 7, and -8 gives -7. The product needs 64 bits, and a quotient outside the range of `int` is
// clamped to its nearer end.
void TestFormScaling::mulDiv_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("result");

    QTest::newRow("a half rounds up") << 8 << 13 << 16 << 7;
    QTest::newRow("a negative half rounds down") << -8 << 13 << 16 << -7;
    QTest::newRow("a negative divisor") << 8 << 13 << -16 << -7;
    QTest::newRow("both negative") << -8 << 13 << -16 << 7;
    QTest::newRow("a product beyond 32 bits, in range after") << INT_MAX << 3 << 3 << INT_MAX;
    QTest::newRow("the smallest int, negated in 64 bits") << INT_MIN << -1 << -1 << INT_MIN;
    QTest::newRow("a quotient too large, clamped") << INT_MAX << 2 << 1 << INT_MAX;
    QTest::newRow("a quotient too small, clamped") << INT_MIN << 2 << 1 << INT_MIN;
    // The exact quotient is 2147483648, one more than `INT_MAX`.
    QTest::newRow("the smallest int over minus one, clamped") << INT_MIN << 1 << -1 << INT_MAX;
    // A zero divisor has a defined result, 0, instead of a division that C++ leaves undefined.
    QTest::newRow("a zero divisor") << 5 << 7 << 0 << 0;
}

void TestFormScaling::mulDiv()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, result);
    QCOMPARE(IntegerScale::MulDiv(a, b, c), result);
}

void TestFormScaling::windowFontHeight_data()
{
    QTest::addColumn<int>("screenPpi");
    QTest::addColumn<int>("height");

    QTest::newRow("120, as stored") << 120 << 14;
    QTest::newRow("96, 11.2 to 11") << 96 << 11;
    QTest::newRow("144, 16.8 to 17") << 144 << 17;
    QTest::newRow("192, 22.4 to 22") << 192 << 22;
    QTest::newRow("108, 12.6 to 13") << 108 << 13;
}

void TestFormScaling::windowFontHeight()
{
    QFETCH(int, screenPpi);
    QFETCH(int, height);
    // The stored height is 14 at a design resolution of 120, so a row expects 14 x `screenPpi` /
    // 120, rounded.
    QCOMPARE(FormScaling::WindowFontHeight(14, screenPpi, 120), height);
}

void TestFormScaling::bounds_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<int>("m");
    QTest::addColumn<QRect>("scaled");

    QTest::newRow("M 16 leaves the compass as stored") << QRect(432, 128, 433, 457) << 16 << QRect(432, 128, 433, 457);
    // Left edge 432 x 13 / 16 = 351; right edge 865 x 13 / 16 = 702.81, so 703, and the width is
    // 703 - 351 = 352. Top and bottom go the same way: 104 and 475 leave a height of 371.
    QTest::newRow("M 13, the compass") << QRect(432, 128, 433, 457) << 13 << QRect(351, 104, 352, 371);
    QTest::newRow("M 12, the compass") << QRect(432, 128, 433, 457) << 12 << QRect(324, 96, 325, 343);
    QTest::newRow("M 19, the compass") << QRect(432, 128, 433, 457) << 19 << QRect(513, 152, 514, 543);
    // 25 x 13 / 16 = 20.3125 and 385 x 13 / 16 = 312.8125: the width is the
    // difference of the rounded edges, 293, not 360 x 13 / 16 = 292.5.
    QTest::newRow("M 13, the memo: width from the edges") << QRect(25, 30, 360, 467) << 13 << QRect(20, 24, 293, 380);
    // 680 x 18 / 16 = 765 exactly; 56 x 18 / 16 = 63; 842 x 18 / 16 = 947.25;
    // 72 x 18 / 16 = 81.
    QTest::newRow("M 18, the label") << QRect(680, 56, 162, 16) << 18 << QRect(765, 63, 182, 18);
    // 8 x 13 / 16 = 6.5 rounds up to 7, 24 x 13 / 16 = 19.5 up to 20.
    QTest::newRow("M 13, halves away from zero") << QRect(8, 24, 16, 16) << 13 << QRect(7, 20, 13, 13);
    // The left edge goes from -6.5 to -7 and the right edge from 6.5 to 7, so the width is 14,
    // although the row above gets 13 from the same stored 16.
    QTest::newRow("M 13, negative halves away from zero") << QRect(-8, -24, 16, 16) << 13 << QRect(-7, -20, 14, 13);
}

void TestFormScaling::bounds()
{
    QFETCH(QRect, stored);
    QFETCH(int, m);
    QFETCH(QRect, scaled);
    QCOMPARE(FormScaling::ScaleBounds(stored, m, 16), scaled);
}

void TestFormScaling::touchingControlsStillTouch()
{
    // Side by side: each control ends where the next begins, at any M.
    const QRect first(0, 0, 433, 23);
    const QRect second(433, 0, 455, 23);
    // From half the stored line height to two and a half times it.
    for (int m = 8; m <= 40; ++m) {
        const QRect a = FormScaling::ScaleBounds(first, m, 16);
        const QRect b = FormScaling::ScaleBounds(second, m, 16);
        // Uses x plus width because `QRect::right()` is one less than the edge. At M 13 both sides
        // are 433 x 13 / 16 = 351.81, rounded to 352.
        QCOMPARE(a.x() + a.width(), b.x());
    }
}

void TestFormScaling::ownFontHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("screenPpi");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("scaled");

    // 17 px at 96 is 12.75, so 13 pt; x 12 / 16 is 9.75, so 10 pt; 13.33 px.
    QTest::newRow("memo 17 at 96, M 12") << 17 << 96 << 12 << 13;
    // 13 pt x 13 / 16 = 10.5625, so 11 pt; 14.67 px.
    QTest::newRow("memo 17 at 96, M 13") << 17 << 96 << 13 << 15;
    // 20 px at 96 is 15 pt; x 12 / 16 is 11.25, so 11 pt; 14.67 px.
    QTest::newRow("heading 20 at 96, M 12") << 20 << 96 << 12 << 15;
    // 17 px at 144 is 8.5 pt, a half: 9 pt; x 19 / 16 is 10.69, so 11 pt; 22 px.
    QTest::newRow("memo 17 at 144, M 19, half a point up") << 17 << 144 << 19 << 22;
    // 20 px at 144 is 10 pt; x 19 / 16 is 11.875, so 12 pt; 24 px.
    QTest::newRow("heading 20 at 144, M 19") << 20 << 144 << 19 << 24;
    // 20 pixels at 96 are exactly 15 points, so neither rounding changes anything.
    QTest::newRow("M 16 keeps whole points") << 20 << 96 << 16 << 20;
}

void TestFormScaling::ownFontHeight()
{
    QFETCH(int, height);
    QFETCH(int, screenPpi);
    QFETCH(int, m);
    QFETCH(int, scaled);
    QCOMPARE(FormScaling::ScaleOwnFontHeight(height, screenPpi, m, 16), scaled);
}

void TestFormScaling::clientSize_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<QSize>("client");

    QTest::newRow("M 16") << 16 << QSize(888, 643);
    // 888 x 13 / 16 = 721.5 goes up to 722, and 643 x 13 / 16 = 522.44 down to 522.
    QTest::newRow("M 13") << 13 << QSize(722, 522);
    QTest::newRow("M 12") << 12 << QSize(666, 482);
    // 888 x 19 / 16 = 1054.5: the half goes up.
    QTest::newRow("M 19, a half") << 19 << QSize(1055, 764);
}

void TestFormScaling::clientSize()
{
    QFETCH(int, m);
    QFETCH(QSize, client);
    QCOMPARE(FormScaling::ScaleClientSize(QSize(888, 643), m, 16), client);
}

// The window font's text height as Liberation Sans has it near the design's
// 14 pixels (16), or one that grows only in steps of `step` font pixels.
void TestFormScaling::fittingFontHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("fitted");

    QTest::newRow("fits: as it is") << 17 << QSize(1280, 1000) << 1 << 17;
    QTest::newRow("fits to the pixel") << 14 << QSize(888, 643) << 1 << 14;
    QTest::newRow("a pixel too narrow: one font pixel less") << 14 << QSize(887, 643) << 1 << 13;
    QTest::newRow("a pixel too low: one font pixel less") << 14 << QSize(888, 642) << 1 << 13;
    // 144 dpi on a laptop's 1366 x 768, less a 30-pixel title bar: the
    // 1055 x 764 window at text height 19 does not fit; 18 gives 999 x 723.
    QTest::newRow("144 dpi on 1366 x 768") << 17 << QSize(1366, 738) << 1 << 16;
    // Xft.dpi 10000: text height 28 at most, 1554 x 1125.
    QTest::newRow("a font 1167 pixels high on 1600 x 1200") << 1167 << QSize(1600, 1200) << 1 << 24;
    QTest::newRow("no room at all: the smallest font") << 14 << QSize(10, 10) << 1 << 1;
    QTest::newRow("an empty room") << 14 << QSize(0, 0) << 1 << 1;
    // Fonts 14 to 27 pixels high all measure 16, 28 to 41 measure 32: the
    // first guess lands in the lower step, and the largest of it fits.
    QTest::newRow("a text height in steps: the step's largest font") << 40 << QSize(888, 643) << 14 << 27;
}

void TestFormScaling::fittingFontHeight()
{
    QFETCH(int, height);
    QFETCH(QSize, room);
    QFETCH(int, step);
    QFETCH(int, fitted);
    const auto textHeight = [step](int h) { return step == 1 ? (8 * h + 3) / 7 : 16 * (h / step); };
    QCOMPARE(FormScaling::FittingFontHeight(height, QSize(888, 643), 16, room, textHeight), fitted);
}

// Half the space left over goes before the window: (1280 - 890) / 2 = 195 and (1024 - 666) / 2 =
// 179. Where the window is larger than the screen the difference is negative, and the rows expect
// 0 on that axis, which keeps the top left corner on the screen.
void TestFormScaling::centredPosition_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("topLeft");

    QTest::newRow("fits, odd difference truncated") << QRect(0, 0, 1280, 1024) << QSize(890, 666) << QPoint(195, 179);
    QTest::newRow("wider than the screen") << QRect(0, 0, 800, 1024) << QSize(890, 666) << QPoint(0, 179);
    QTest::newRow("taller than the screen") << QRect(0, 0, 1280, 600) << QSize(890, 666) << QPoint(195, 0);
    // The screen's own origin is added: 1280 + (1920 - 890) / 2 = 1795.
    QTest::newRow("screen not at the origin") << QRect(1280, 0, 1920, 1080) << QSize(890, 666) << QPoint(1795, 207);
}

void TestFormScaling::centredPosition()
{
    QFETCH(QRect, screen);
    QFETCH(QSize, outer);
    QFETCH(QPoint, topLeft);
    QCOMPARE(FormScaling::CentredPosition(screen, outer), topLeft);
}

// No application object is made, since the tests use only value types and arithmetic.
QTEST_APPLESS_MAIN(TestFormScaling)
#include "tst_formscaling.moc"
