// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// The span writers against QPainter on real images, pixel for pixel: random
// polygons and lines of every kind the writers take or decline, inside the
// image, across its edges and far outside it, on images from one pixel to
// 16384 pixels long. Where a writer declines, the shape is drawn by QPainter,
// as the surface does, and the writer must have written nothing.
#include "SpanCache.h"
#include "SpanWriter.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <functional>

namespace {

// The ground of every image, with Ink as the only colour drawn on it in the QPainter comparisons.
// The painters set no render hints, so antialiasing is off and a pixel comes out as one of these
// two colours with no blend between them.
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Ink = 0xFFFFFFFF;

enum class Place { Inside, AcrossEdges, Anywhere };

// The source of random geometry for one table row. Each point advances the generator, so the
// shapes depend on the seed and on the order of draws: an extra draw in one shape changes those
// after it, while a repeated run of the same build gets the same ones. Built as an aggregate, so
// the fields' order matters.
struct Shapes {
    QRandomGenerator random;
    QSize image;
    Place place;
    bool whole; // on whole pixels

    // Draws one value from a range that depends on the place. For an extent of 120 that is 2 to
    // 118 inside and -33 to 153 across the edges. Inside needs an extent above 4, or the range
    // turns round.
    qreal Coordinate(int extent)
    {
        qreal lo = 0;
        qreal hi = extent;
        if (place == Place::Inside) {
            lo = 2;
            hi = extent - 2;
        } else if (place == Place::AcrossEdges) {
            // The added 3 keeps the range well beyond the edges even on tiny images: an extent of
            // 1 gives -3.25 to 4.25.
            lo = -extent / 4.0 - 3;
            hi = extent * 1.25 + 3;
        } else {
            lo = -40000;
            hi = 40000;
        }
        const qreal v = lo + random.generateDouble() * (hi - lo);
        // Rounding down, not towards zero, keeps whole coordinates evenly spread below zero too:
        // -0.5 becomes -1.
        return whole ? std::floor(v) : v;
    }
    QPointF Point() { return QPointF(Coordinate(image.width()), Coordinate(image.height())); }
};

QImage Blank(QSize size)
{
    // A new QImage holds undefined pixels, so it must be filled before two images can be compared.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Blue);
    return image;
}

// The first pixel that differs, for the failure message.
QByteArray FirstDifference(const QImage &a, const QImage &b)
{
    // Goes row by row, so the topmost difference is reported, and the leftmost within its row.
    // Both images must have the same size, as only the first one's is read.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QByteArray::number(x) + ',' + QByteArray::number(y) + ": QPainter " +
                       QByteArray::number(a.pixel(x, y), 16) + ", spans " + QByteArray::number(b.pixel(x, y), 16);
    return {};
}

// Seventeen significant digits are enough to restore each double exactly, so a failing shape can
// be rebuilt from the message.
QByteArray Describe(const QPolygonF &points)
{
    QByteArray text;
    for (const QPointF &p : points)
        text += '(' + QByteArray::number(p.x(), 'g', 17) + ' ' + QByteArray::number(p.y(), 'g', 17) + ')';
    return text;
}

void FillWithPainter(QImage &image, const QPolygonF &polygon)
{
    QPainter p(&image);
    // Without a pen only the fill is drawn. The odd-even rule leaves the inside of a ring's second
    // loop and the middle of a star empty.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(Ink));
    p.drawPolygon(polygon, Qt::OddEvenFill);
}

// A square cap carries the line half its width past each end, while a flat cap stops at the end
// points.
void LineWithPainter(QImage &image, QLineF line, qreal width, bool squareEnds)
{
    QPainter p(&image);
    p.setPen(QPen(QColor::fromRgb(Ink), width, Qt::SolidLine, squareEnds ? Qt::SquareCap : Qt::FlatCap));
    p.drawLine(line);
}

} // namespace

// Qt Test pairs each function with the one of the same name ending in _data, and runs it once for
// each row of that table. The cache test has no table and runs once.
class TestSpanWriter : public QObject {
    Q_OBJECT

private slots:
    void polygonsAsQPainter_data();
    void polygonsAsQPainter();
    void linesAsQPainter_data();
    void linesAsQPainter();
    void keptSpansAsWritten();
};

void TestSpanWriter::polygonsAsQPainter_data()
{
    // Names and types here must match the QFETCH calls in the test, which look the columns up at
    // run time.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("kind"); // 0 triangles, 1 convex, 2 rings, 3 stars, 4 degenerate, 5 rectangles
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("allTaken"); // the writer must take every one

    const int inside = int(Place::Inside), across = int(Place::AcrossEdges), anywhere = int(Place::Anywhere);
    QTest::newRow("triangles on whole pixels, inside") << QSize(120, 90) << 0 << inside << true << true;
    QTest::newRow("triangles, inside") << QSize(120, 90) << 0 << inside << false << true;
    QTest::newRow("triangles across the edges") << QSize(120, 90) << 0 << across << false << false;
    QTest::newRow("triangles anywhere, past the raster's limit") << QSize(120, 90) << 0 << anywhere << false << false;
    QTest::newRow("inscribed polygons, inside") << QSize(200, 200) << 1 << inside << false << true;
    QTest::newRow("inscribed polygons across the edges") << QSize(200, 200) << 1 << across << false << false;
    QTest::newRow("rings of two loops, inside") << QSize(300, 300) << 2 << inside << false << true;
    QTest::newRow("rings across the edges") << QSize(300, 300) << 2 << across << false << false;
    QTest::newRow("self-crossing stars") << QSize(150, 150) << 3 << inside << false << false;
    QTest::newRow("degenerate: two points, lines, repeats") << QSize(64, 64) << 4 << inside << true << false;
    QTest::newRow("rectangles, which Qt fills as such") << QSize(64, 64) << 5 << across << true << false;
    QTest::newRow("a one-pixel image") << QSize(1, 1) << 0 << across << false << false;
    QTest::newRow("a 16384-pixel row") << QSize(16384, 3) << 0 << across << false << false;
    QTest::newRow("a 16384-pixel column") << QSize(3, 16384) << 0 << across << false << false;
    QTest::newRow("triangles in a 4096 square") << QSize(4096, 4096) << 0 << inside << false << true;
}

// Draws each random polygon twice, by QPainter and by the span writer, and demands equal images. A
// declined polygon is finished by QPainter, so rows that allow declining still check that the
// writer left the image alone.
void TestSpanWriter::polygonsAsQPainter()
{
    QFETCH(QSize, size);
    QFETCH(int, kind);
    QFETCH(int, place);
    QFETCH(bool, whole);
    QFETCH(bool, allTaken);

    // The seed comes from the row's columns but not its size: the rectangles get 5 * 1000 + 1 * 10
    // + 1 = 5011, and the four rows of triangles across the edges share seed 10, scaled to their
    // own images.
    Shapes shapes{QRandomGenerator(static_cast<quint32>(kind * 1000 + place * 10 + whole)), size, Place(place), whole};
    // Large images get fewer shapes to keep the run short: 4096 by 4096 is above 1048576 pixels
    // and gets 20, while 16384 by 3 is 49152 and gets 400.
    const int count = size.width() * size.height() > 1 << 20 ? 20 : 400;
    int taken = 0;
    for (int n = 0; n < count; ++n) {
        QPolygonF polygon;
        switch (kind) {
        case 0:
            polygon << shapes.Point() << shapes.Point() << shapes.Point();
            break;
        case 1:
        case 2: {
            // Loops inscribed in circles, closed, as the surface makes them.
            QPointF c = shapes.Point();
            qreal reach = size.width() / 2.0;
            if (shapes.place == Place::Inside) { // in the middle half, clear of the edges
                c = QPointF(size.width(), size.height()) / 4 + c / 2;
                // On a 200-pixel image the centre falls between 51 and 149, so the reach is at
                // least 48. The outer radius stays below reach + 1, which leaves two pixels or
                // more to the nearest edge.
                reach = std::min({c.x(), c.y(), size.width() - c.x(), size.height() - c.y()}) - 3;
            }
            // A ring's inner loop of a pixel or two has corners so near on
            // the grid that it may cross a row more than twice: the writer
            // leaves such rings to Qt, and the table asks it to take only
            // larger ones.
            const qreal least = kind == 2 ? 4 : 1;
            // The maximum with zero keeps the radius at its least value when the reach is smaller
            // than that.
            const qreal r = least + shapes.random.generateDouble() * std::max(0.0, reach - least);
            const int sides = 8 + shapes.random.bounded(120);
            for (int loop = 0; loop < (kind == 2 ? 2 : 1); ++loop) {
                // The two loops lie one pixel either side of r, which makes a band two pixels
                // wide. A ring's r is at least 4, so its inner radius is at least 3.
                const qreal radius = loop == 0 ? r + 1 : std::max(0.0, r - 1);
                // Running to i == sides repeats the first corner and closes the loop. Both loops
                // of a ring share one point list, so the step from outer to inner loop and the
                // closing edge back run along the same line and cancel out under the odd-even
                // rule.
                for (int i = 0; i <= sides; ++i)
                    polygon << c + radius * QPointF(std::cos(2 * M_PI * i / sides), std::sin(2 * M_PI * i / sides));
            }
            break;
        }
        case 3: {
            const QPointF c = shapes.Point();
            const qreal r = 2 + shapes.random.generateDouble() * 60;
            // Each step is two fifths of a turn, so the corners come at 0, 144, 288, 72 and 216
            // degrees and the edges cross. With a radius of up to 62, a star may leave the image
            // even when its centre is inside.
            for (int i = 0; i < 5; ++i)
                polygon << c + r * QPointF(std::cos(4 * M_PI * i / 5), std::sin(4 * M_PI * i / 5));
            break;
        }
        case 4: {
            const QPointF a = shapes.Point();
            const QPointF b = shapes.Point();
            // Takes the four forms in turn, 100 of each in 400 shapes.
            switch (n % 4) {
            case 0: polygon << a << b; break;                      // two points
            case 1: polygon << a << b << (a + b) / 2; break;       // on one line
            case 2: polygon << a << a << b << b << a; break;       // repeated points
            default: polygon << a << QPointF(b.x(), a.y()) << b; // a level and an upright edge
            }
            break;
        }
        default: {
            const QPointF a = shapes.Point();
            const QPointF b = shapes.Point();
            polygon << a << QPointF(b.x(), a.y()) << b << QPointF(a.x(), b.y());
            // Odd shapes repeat the first corner, so rectangles are tried both with four points
            // and closed with five.
            if (n % 2)
                polygon << a;
        }
        }

        QImage expected = Blank(size);
        FillWithPainter(expected, polygon);
        QImage written = Blank(size);
        SpanWriter writer(written);
        const bool took = writer.FillPolygon(polygon.constData(), static_cast<int>(polygon.size()), Ink);
        if (!took) {
            // Must be checked before QPainter fills in, as its drawing would cover stray pixels
            // written inside the shape.
            QVERIFY2(written == Blank(size), "declined, and wrote: " + Describe(polygon));
            FillWithPainter(written, polygon);
        }
        taken += took;
        QVERIFY2(written == expected, Describe(polygon) + ": " + FirstDifference(expected, written));
        if (allTaken)
            QVERIFY2(took, "declined " + Describe(polygon));
    }
    // Rows that allow declining would pass with nothing taken, so the count shows how much the
    // writer really did.
    qDebug("%d of %d written as spans", taken, count);
}

void TestSpanWriter::linesAsQPainter_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("direction"); // 0 any, 1 level, 2 upright, 3 within 1/64 of level, 4 no length
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("allTaken");

    const int inside = int(Place::Inside), across = int(Place::AcrossEdges), anywhere = int(Place::Anywhere);
    QTest::newRow("whole pixels, inside") << QSize(120, 90) << 0 << inside << true << false;
    QTest::newRow("inside") << QSize(120, 90) << 0 << inside << false << false;
    QTest::newRow("across the edges") << QSize(120, 90) << 0 << across << false << false;
    QTest::newRow("anywhere") << QSize(120, 90) << 0 << anywhere << false << false;
    QTest::newRow("level") << QSize(120, 90) << 1 << across << false << false;
    QTest::newRow("upright") << QSize(120, 90) << 2 << across << false << false;
    QTest::newRow("within 1/64 of level") << QSize(120, 90) << 3 << inside << false << false;
    QTest::newRow("of no length") << QSize(40, 40) << 4 << across << true << false;
    QTest::newRow("a one-pixel image") << QSize(1, 1) << 0 << across << false << false;
    QTest::newRow("a 16384-pixel row") << QSize(16384, 3) << 0 << across << false << false;
    QTest::newRow("a 16384-pixel column") << QSize(3, 16384) << 1 << across << false << false;
}

// Each of the 300 random lines is drawn in six widths with both kinds of ends, 3600 in all, and
// compared as the polygons are.
void TestSpanWriter::linesAsQPainter()
{
    QFETCH(QSize, size);
    QFETCH(int, direction);
    QFETCH(int, place);
    QFETCH(bool, whole);

    Shapes shapes{QRandomGenerator(static_cast<quint32>(direction * 1000 + place * 10 + whole)), size, Place(place),
                  whole};
    const qreal widths[] = {2, 3, 4, 2.5, 7.25, 40};
    int taken = 0;
    int count = 0;
    for (int n = 0; n < 300; ++n) {
        QPointF a = shapes.Point();
        QPointF b = shapes.Point();
        // One coordinate of the second point is replaced after both points are drawn, so the
        // number of draws per line does not depend on where they fall.
        if (direction == 1)
            b.setY(a.y());
        else if (direction == 2)
            b.setX(a.x());
        else if (direction == 3)
            b.setY(a.y() + (shapes.random.generateDouble() - 0.5) / 40);
        else if (direction == 4)
            b = a;
        for (qreal width : widths) {
            for (bool square : {false, true}) {
                const QByteArray what = "line " + Describe(QPolygonF{a, b}) + " width " + QByteArray::number(width) +
                                        (square ? " square" : " flat");
                QImage expected = Blank(size);
                LineWithPainter(expected, QLineF(a, b), width, square);
                QImage written = Blank(size);
                SpanWriter writer(written);
                const bool took = writer.Line(a, b, width, square, Ink);
                if (!took) {
                    QVERIFY2(written == Blank(size), "declined, and wrote: " + what);
                    LineWithPainter(written, QLineF(a, b), width, square);
                }
                taken += took;
                ++count;
                QVERIFY2(written == expected, what + ": " + FirstDifference(expected, written));
                // Inside the image the writer must take widths 2, 2.5, 3 and 4, while 7.25 and 40
                // may be declined.
                if (place == int(Place::Inside) && width <= 4)
                    QVERIFY2(took, "declined " + what);
            }
        }
    }
    qDebug("%d of %d written as spans", taken, count);
}

// Spans put again from the cache are the ones the writer wrote; a shape that
// differs in anything that decides its pixels is written anew.
void TestSpanWriter::keptSpansAsWritten()
{
    SpanCache cache;
    const QPolygonF triangle{{10.5, 3}, {60, 41.25}, {4, 50}};
    // A quarter of a pixel is enough to call for new spans, though the shape is otherwise the
    // same.
    const QPolygonF moved = triangle.translated(0.25, 0);
    const QLine lines[] = {{5, 5, 50, 20}, {30, 2, 31, 60}};
    const QLine other[] = {{5, 5, 50, 21}, {30, 2, 31, 60}};
    // One whole paint through the shared cache, closed by EndPaint. Declined lines are collected
    // but not drawn, and the uncached counterpart leaves them out too, so the two images stay
    // comparable.
    const auto paint = [&](QSize size, const QPolygonF &polygon, const QLine *pair, int width, bool square,
                           QRgb color) {
        QImage image = Blank(size);
        SpanWriter writer(image);
        QVarLengthArray<QLine, 8> declined;
        cache.FillPolygon(writer, polygon.constData(), static_cast<int>(polygon.size()), color);
        cache.Lines(writer, pair, 2, width, square, color, declined);
        cache.EndPaint();
        return image;
    };
    // The reference: the same shapes in the same order, straight from a writer with no cache
    // between.
    const auto fresh = [&](QSize size, const QPolygonF &polygon, const QLine *pair, int width, bool square,
                           QRgb color) {
        QImage image = Blank(size);
        SpanWriter writer(image);
        writer.FillPolygon(polygon.constData(), static_cast<int>(polygon.size()), color);
        for (int i = 0; i < 2; ++i)
            writer.Line(pair[i].p1(), pair[i].p2(), width, square, color);
        return image;
    };
    const QSize size(64, 64);
    for (int round = 0; round < 2; ++round) { // the second round from the cache
        // The plain case. Each comparison below changes one thing from it: the polygon, a line's
        // end, the width, the caps, the colour or the image size. Spans wrongly reused from
        // another case would show as a difference.
        QCOMPARE(paint(size, triangle, lines, 2, false, Ink), fresh(size, triangle, lines, 2, false, Ink));
        QCOMPARE(paint(size, moved, lines, 2, false, Ink), fresh(size, moved, lines, 2, false, Ink));
        QCOMPARE(paint(size, triangle, other, 2, false, Ink), fresh(size, triangle, other, 2, false, Ink));
        QCOMPARE(paint(size, triangle, lines, 3, false, Ink), fresh(size, triangle, lines, 3, false, Ink));
        QCOMPARE(paint(size, triangle, lines, 2, true, Ink), fresh(size, triangle, lines, 2, true, Ink));
        QCOMPARE(paint(size, triangle, lines, 2, false, 0xFFFF0000), fresh(size, triangle, lines, 2, false, 0xFFFF0000));
        // The triangle and the lines reach beyond 40 by 30, so spans kept for the larger image
        // would not fit here.
        QCOMPARE(paint(QSize(40, 30), triangle, lines, 2, false, Ink), fresh(QSize(40, 30), triangle, lines, 2, false, Ink));
    }
    // Without this, a cache that kept nothing would pass all the comparisons above.
    QVERIFY(cache.Spans() > 0);
    // Unused for a few paints, every entry goes.
    for (int i = 0; i < 4; ++i)
        cache.EndPaint();
    QCOMPARE(cache.Spans(), 0);
}

QTEST_MAIN(TestSpanWriter)
#include "tst_spanwriter.moc"
