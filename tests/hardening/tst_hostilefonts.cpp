// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Font records and point sizes out to the 32-bit limits, handed to the Qt
// surface through the drawing-surface interface: each makes a font within
// what a font can be, measures a positive cell, writes its text and draws
// exactly as the in-range record it stands for. Built under the sanitizers,
// every step on the way is checked for undefined behaviour.
#include "CanvasBase.h"
#include "QtCanvas.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <climits>
#include <cstring>

using render::LOGFONT;
using render::MaxFontPixels;

namespace {

// The defaults make an in-range, unturned record, so a row names just what it changes. Rows fill
// the members by position, so reordering them here would change what the rows mean.
struct Fields {
    int height = -16;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = render::FW_NORMAL;
};

LOGFONT Record(const Fields &f)
{
    LOGFONT r;
    std::strcpy(r.lfFaceName, "Arial");
    r.lfHeight = f.height;
    r.lfWidth = f.width;
    r.lfEscapement = f.escapement;
    r.lfOrientation = f.orientation;
    r.lfWeight = f.weight;
    return r;
}

// What a canvas holding one font shows and measures.
struct Written {
    LOGFONT record;
    int width = 0;
    int height = 0;
    render::TPoint penPos;
    QImage image;
};

// Makes a font from the record on a fresh Qt surface, either through the
// surface or as a bare font object handed in, and writes " 330 " with it on
// a small blue sheet.
Written Write(const LOGFONT &record, bool handedIn)
{
    QImage image(120, 120, QImage::Format_RGB32);
    // Blue is neither the brush's grey nor the text's white, so what TextOut() paints shows
    // against the sheet.
    image.fill(Qt::blue);
    QPainter painter(&image);
    QtCanvas qt(96);
    qt.Begin(painter);
    render::Canvas &canvas = qt;
    canvas.SetBrushColor(render::clGray);
    canvas.SetFontColor(render::clWhite);
    // A font handed in reaches the canvas without CreateFontIndirect(), so limits kept there alone
    // would not cover it. Either way the canvas takes ownership of the font.
    canvas.SetFontHandle(handedIn ? std::make_unique<render::Font>(record) : canvas.CreateFontIndirect(record));

    Written w;
    canvas.GetObject(canvas.FontHandle(), sizeof w.record, &w.record);
    // Measured with the very string that TextOut() writes, so that the pen's move can be held
    // against this width.
    w.width = canvas.TextWidth(" 330 ");
    w.height = canvas.TextHeight(" 330 ");
    canvas.TextOut(40, 40, " 330 ");
    w.penPos = qt.PenPos();
    qt.End();
    painter.end();
    w.image = image;
    return w;
}

} // namespace

// Lets QTest's columns and QFETCH carry Fields as a metatype. The macro has to stand outside the
// namespace above.
Q_DECLARE_METATYPE(Fields)

class TestHostileFonts : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs slots by name: the one ending in _data fills the table, then its partner runs
    // once for each row. Renaming one without the other breaks the pair.
    void records_data();
    void records();
    void pointSizes_data();
    void pointSizes();
    void attributesFromThePlatform_data();
    void attributesFromThePlatform();
};

void TestHostileFonts::records_data()
{
    QTest::addColumn<Fields>("hostile");
    QTest::addColumn<Fields>("sane"); // the record it draws as
    QTest::addColumn<bool>("handedIn");

    const int max = MaxFontPixels;
    auto height = [](int h) { return Fields{h}; };
    auto turned = [](int e) { return Fields{-16, 0, e}; };

    // A negative height is that of the characters and a positive one that of the cell, so the
    // limit has to keep the sign. INT_MIN has no positive counterpart in 32 bits: negating it as
    // an int would overflow.
    QTest::newRow("height 32-bit minimum") << height(INT_MIN) << height(-max) << false;
    QTest::newRow("height 32-bit maximum: the largest cell") << height(INT_MAX) << height(max) << false;
    QTest::newRow("height -20000, once a negative measure") << height(-20000) << height(-max) << false;
    QTest::newRow("height -65535") << height(-65535) << height(-max) << false;
    QTest::newRow("height -65536, too large for Qt") << height(-65536) << height(-max) << false;
    // 46341 squared is 2147488281, just past the 32-bit maximum of 2147483647.
    QTest::newRow("cell height 46341, its square past 32 bits") << height(46341) << height(max) << false;
    QTest::newRow("cell height 100000") << height(100000) << height(max) << false;
    QTest::newRow("height one past the largest") << height(-max - 1) << height(-max) << false;
    QTest::newRow("the largest height, kept") << height(-max) << height(-max) << false;
    QTest::newRow("height -1, kept") << height(-1) << height(-1) << false;
    QTest::newRow("height 0, the default") << height(0) << height(0) << false;
    QTest::newRow("width 32-bit minimum") << Fields{-16, INT_MIN} << Fields{-16, -max} << false;
    QTest::newRow("width 32-bit maximum") << Fields{-16, INT_MAX} << Fields{-16, max} << false;
    // 2147483647 is 596523 whole turns of 3600 with 847 over; the minimum lies one further from
    // zero and leaves -848.
    QTest::newRow("escapement 32-bit maximum, as 847") << turned(INT_MAX) << turned(847) << false;
    QTest::newRow("escapement 32-bit minimum, as -848") << turned(INT_MIN) << turned(-848) << false;
    QTest::newRow("escapement 500000 turns, as 0") << turned(3600 * 500000) << turned(0) << false;
    QTest::newRow("escapement -499999 turns and a quarter back, as -900")
        << turned(-3600 * 499999 - 900) << turned(-900) << false;
    QTest::newRow("orientation at both limits plays no part")
        << Fields{-16, 0, 450, INT_MIN} << Fields{-16, 0, 450, 0} << false;
    QTest::newRow("weight 32-bit minimum, the default")
        << Fields{-16, 0, 0, 0, INT_MIN} << Fields{-16, 0, 0, 0, 0} << false;
    QTest::newRow("weight 32-bit maximum, the heaviest")
        << Fields{-16, 0, 0, 0, INT_MAX} << Fields{-16, 0, 0, 0, render::FW_MAX} << false;
    QTest::newRow("every field at its minimum")
        << Fields{INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN} << Fields{-max, -max, -848, 0, 0} << false;
    QTest::newRow("every field at its maximum")
        << Fields{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX} << Fields{max, max, 847, 0, render::FW_MAX} << false;
    QTest::newRow("handed in: height 32-bit minimum") << height(INT_MIN) << height(-max) << true;
    QTest::newRow("handed in: cell height 32-bit maximum") << height(INT_MAX) << height(max) << true;
    QTest::newRow("handed in: every field at its minimum")
        << Fields{INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN} << Fields{-max, -max, -848, 0, 0} << true;
}

void TestHostileFonts::records()
{
    QFETCH(Fields, hostile);
    QFETCH(Fields, sane);
    QFETCH(bool, handedIn);

    const Written got = Write(Record(hostile), handedIn);
    // The reference is made through CreateFontIndirect() even for a handed-in row, so such a row
    // also checks that the two ways in agree.
    const Written want = Write(Record(sane), false);

    // Read back within range; the turn stays as written.
    QCOMPARE(got.record.lfHeight, want.record.lfHeight);
    QCOMPARE(got.record.lfWidth, want.record.lfWidth);
    QCOMPARE(got.record.lfWeight, want.record.lfWeight);
    // Held against the hostile value, not the sane one: a record given 2147483647 reads back as
    // that, although it draws as 847.
    QCOMPARE(got.record.lfEscapement, hostile.escapement);
    // A real cell, no larger than the largest font's.
    QVERIFY2(got.height > 0 && got.height <= 2 * MaxFontPixels, qPrintable(QString::number(got.height)));
    QVERIFY2(got.width > 0 && got.width <= 5 * 2 * MaxFontPixels, qPrintable(QString::number(got.width)));
    QCOMPARE(got.width, want.width);
    QCOMPARE(got.height, want.height);
    // The pen moves right by the text's width and stays at y = 40, for turned text too.
    QCOMPARE(got.penPos, (render::TPoint{40 + got.width, 40}));
    QVERIFY(got.image == want.image);
    // Two sheets with nothing drawn on them would also be equal, so the result must differ from a
    // bare one as well.
    QImage blank(got.image.size(), got.image.format());
    blank.fill(Qt::blue);
    QVERIFY(got.image != blank);
}

void TestHostileFonts::pointSizes_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("height"); // the canvas font's height after

    const int max = MaxFontPixels;
    // The expected height is points times dpi over 72, to the nearest pixel, with the sign turned:
    // 12 * 96 / 72 is 16, hence -16.
    QTest::newRow("12 points at 96 dpi, as drawn now") << 96 << 12 << -16;
    QTest::newRow("12 points at 120 dpi") << 120 << 12 << -20;
    QTest::newRow("12 points at 2400 dpi") << 2400 << 12 << -400;
    // 9 * 100 / 72 is 12.5, which goes to 13; the next row mirrors it with the other sign.
    QTest::newRow("half a pixel rounds away from zero") << 100 << 9 << -13;
    QTest::newRow("and so for a cell height") << 100 << -9 << 13;
    QTest::newRow("just below a half rounds down") << 77 << 7 << -7;
    QTest::newRow("-12 points: a cell height") << 96 << -12 << 16;
    QTest::newRow("0 points, the default") << 96 << 0 << 0;
    QTest::newRow("the largest: 3072 points at 96 dpi") << 96 << 3072 << -max;
    // 3072 points at 96 dpi come to 4096 pixels and 3073 to about 4097.3, which the limit brings
    // back.
    QTest::newRow("one point past the largest") << 96 << 3073 << -max;
    QTest::newRow("32-bit maximum") << 96 << INT_MAX << -max;
    QTest::newRow("32-bit minimum: the largest cell") << 96 << INT_MIN << max;
    QTest::newRow("32-bit minimum at 2400 dpi") << 2400 << INT_MIN << max;
    // The product of points and dpi comes close to 2 to the power 62 here, far past an int. In the
    // next row two negative factors make it positive, so the height is negative again.
    QTest::newRow("32-bit maximum at a 32-bit resolution") << INT_MAX << INT_MAX << -max;
    QTest::newRow("32-bit minimum at a 32-bit minimum resolution") << INT_MIN << INT_MIN << -max;
}

void TestHostileFonts::pointSizes()
{
    QFETCH(int, dpi);
    QFETCH(int, points);
    QFETCH(int, height);

    QtCanvas qt(dpi);
    render::Canvas &canvas = qt;
    canvas.SetFontName("Arial");
    canvas.SetFontSize(points);
    QCOMPARE(qt.FontAttrs().Height, height);
    QCOMPARE(canvas.FontHandle().Record().lfHeight, height);
    // The row of 0 points comes through here too: a font with no height asked for must still
    // measure a positive cell.
    QVERIFY(canvas.TextHeight(" N ") > 0);
    QVERIFY(canvas.TextWidth(" N ") > 0);
}

void TestHostileFonts::attributesFromThePlatform_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("made");

    QTest::newRow("32-bit minimum") << INT_MIN << -MaxFontPixels;
    QTest::newRow("32-bit maximum") << INT_MAX << MaxFontPixels;
    QTest::newRow("a 16-pixel character, kept") << -16 << -16;
}

void TestHostileFonts::attributesFromThePlatform()
{
    QFETCH(int, height);
    QFETCH(int, made);

    // The font a paint box puts on its canvas before a pass.
    QtCanvas qt(96);
    render::FontAttributes font;
    font.Height = height;
    qt.AssignFont(font);
    render::LOGFONT record;
    // The return value is the number of bytes filled in; it is checked before the record is relied
    // on.
    QCOMPARE(qt.GetObject(qt.FontHandle(), sizeof record, &record), int(sizeof record));
    QCOMPARE(record.lfHeight, made);
    QVERIFY(qt.TextHeight(" N ") > 0);
}

// Supplies main() and the Qt application object that fonts need. The .moc file is included after
// it because the class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(TestHostileFonts)
#include "tst_hostilefonts.moc"
