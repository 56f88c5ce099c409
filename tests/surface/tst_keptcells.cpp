// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// The text cells the Qt surface keeps between paints: the cache's bounds and
// order, room for a whole compass's labels at every resolution, and turned
// cells kept for part of a picture, which must draw as fresh ones wherever
// they are drawn again.
#include "CellCache.h"
#include "ImageBox.h"
#include "QtCanvas.h"

#include <QPainter>
#include <QTest>

using enum render::TCompassType;

namespace {

// A stand-in for a kept cell: its size, and which one it is.
struct Value {
    qsizetype Size;
    int Id;
    qsizetype Bytes() const { return Size; }
};

CellKey Key(const char *text, int tenths = 0)
{
    CellKey key{text, {}, render::clWhite, render::clGray, true, false, tenths};
    return key;
}

// The ids kept under the keys "a" to "e", 0 where none is.
QList<int> Kept(CellCache<Value> &cache)
{
    QList<int> ids;
    for (const char *text : {"a", "b", "c", "d", "e"}) {
        const Value *v = cache.Find(Key(text));
        ids << (v ? v->Id : 0);
    }
    return ids;
}

// A label font at `pixelsPerInch`, turned by `escapement` tenths of a degree.
void UseLabelFont(QtCanvas &canvas, int escapement)
{
    canvas.SetFontName("Arial");
    canvas.SetFontSize(12);
    canvas.SetFontColor(render::clWhite);
    render::LOGFONT record;
    canvas.GetObject(canvas.FontHandle(), sizeof record, &record);
    record.lfEscapement = escapement;
    canvas.SetFontHandle(canvas.CreateFontIndirect(record));
}

// Writes a gray label cell at (x, y) on a blue image of `size`.
QImage WriteLabel(QtCanvas &canvas, QSize size, QPoint at, int escapement)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(0xFF0000FF);
    QPainter painter(&image);
    canvas.Begin(painter);
    canvas.SetBrushColor(render::clGray);
    UseLabelFont(canvas, escapement);
    canvas.TextOut(at.x(), at.y(), " 330 ");
    canvas.End();
    painter.end();
    return image;
}

} // namespace

class TestKeptCells : public QObject {
    Q_OBJECT

private slots:
    void cacheKeepsWithinItsBounds_data();
    void cacheKeepsWithinItsBounds();
    void findTakesOnlyWhatHolds();
    void wholeCompassKept_data();
    void wholeCompassKept();
    void partCellsDrawAsFreshOnes_data();
    void partCellsDrawAsFreshOnes();
    void sidesAfterSidesPaintAsFresh_data();
    void sidesAfterSidesPaintAsFresh();
};

void TestKeptCells::cacheKeepsWithinItsBounds_data()
{
    // Each row adds a, b, c and d in turn, of the sizes given, to a cache of
    // three values and 120 bytes, a found again before d is added.
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<int>>("kept"); // the ids under a, b, c, d, e
    QTest::newRow("count: the least recently used goes") << QList<int>{10, 10, 10, 10} << QList<int>{1, 0, 3, 4, 0};
    QTest::newRow("bytes: the least recently used go until there is room")
        << QList<int>{30, 30, 30, 80} << QList<int>{1, 0, 0, 4, 0};
    QTest::newRow("bytes: all go for a value of the whole bound")
        << QList<int>{30, 30, 30, 120} << QList<int>{0, 0, 0, 4, 0};
    QTest::newRow("larger than the bound: kept apart, none go")
        << QList<int>{30, 30, 30, 121} << QList<int>{1, 2, 3, 0, 0};
}

void TestKeptCells::cacheKeepsWithinItsBounds()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, kept);
    CellCache<Value> cache(3, 40);
    QCOMPARE(cache.Bound(), 120);
    int id = 0;
    for (const char *text : {"a", "b", "c", "d"}) {
        if (id == 3)
            QVERIFY(cache.Find(Key("a")));
        const Value &added = cache.Add(Key(text), {sizes[id], id + 1});
        ++id;
        QCOMPARE(added.Id, id);
    }
    QCOMPARE(Kept(cache), kept);
    QVERIFY(cache.Bytes() <= cache.Bound());
    QCOMPARE(cache.Count(), int(kept.size() - kept.count(0)));
}

void TestKeptCells::findTakesOnlyWhatHolds()
{
    // Two values under one key, told apart by what the finder asks of them;
    // a key that differs in its turn alone finds neither.
    CellCache<Value> cache(4, 25);
    cache.Add(Key("a"), {10, 1});
    cache.Add(Key("a"), {20, 2});
    const auto sized = [](qsizetype size) { return [size](const Value &v) { return v.Size == size; }; };
    QCOMPARE(cache.Find(Key("a"), sized(10))->Id, 1);
    QCOMPARE(cache.Find(Key("a"), sized(20))->Id, 2);
    QVERIFY(!cache.Find(Key("a"), sized(30)));
    QVERIFY(!cache.Find(Key("a", 1)));
}

void TestKeptCells::wholeCompassKept_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("side");
    for (const int dpi : {1, 48, 96, 144, 192, 288, 480, 960, 2400})
        for (const int side : {1, 433})
            QTest::addRow("%d dpi, side %d", dpi, side) << dpi << side;
    // The labels whole in the picture: the largest cells there are.
    QTest::newRow("480 dpi, side 2165 (a window at ratio 5)") << 480 << 2165;
    QTest::newRow("2400 dpi, side 3200") << 2400 << 3200;
}

void TestKeptCells::wholeCompassKept()
{
    // The twelve labels upright and turned, kept on the first paint with
    // the dial still and found on the next, after a dial paint at another
    // heading that keeps twelve more turned: none made again, none gone.
    QFETCH(int, dpi);
    QFETCH(int, side);
    ImageBox box(side, side, dpi);
    const QtCanvas &canvas = box.Surface();
    box.Paint(45, ctRotatePointer);
    QCOMPARE(canvas.UprightCells().Count(), 12);
    QCOMPARE(canvas.TurnedCells().Count(), 12);
    box.Paint(45, ctRotateDial);
    QCOMPARE(canvas.UprightCells().Count(), 12);
    QCOMPARE(canvas.TurnedCells().Count(), 24);
    box.Paint(90, ctRotatePointer);
    QCOMPARE(canvas.UprightCells().Count(), 12);
    QCOMPARE(canvas.TurnedCells().Count(), 24);
    QVERIFY(canvas.UprightCells().Bytes() <= canvas.UprightCells().Bound());
    QVERIFY(canvas.TurnedCells().Bytes() <= canvas.TurnedCells().Bound());

    ImageBox fresh(side, side, dpi);
    fresh.Paint(90, ctRotatePointer);
    QCOMPARE(box.Image(), fresh.Image());
}

void TestKeptCells::partCellsDrawAsFreshOnes_data()
{
    // A label at 480 dpi, about 220 x 90 pixels, written on a small picture
    // that shows part of it or none, then on a large one that shows it all,
    // and the other way round, on one surface.
    QTest::addColumn<QSize>("small");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("escapement");
    QTest::addColumn<bool>("smallFirst");
    const struct {
        const char *name;
        QSize small;
        QPoint at;
    } places[] = {
        {"cut at the right and bottom", {60, 50}, {20, 20}},
        {"cut at the left and top", {300, 300}, {-100, -40}},
        {"one pixel of it", {1, 1}, {0, 0}},
        {"none of it", {10, 10}, {300, 300}},
    };
    for (const auto &place : places)
        for (const int escapement : {0, 450, 1350, 2999})
            for (const bool smallFirst : {true, false})
                QTest::addRow("%s, turned %d, %s", place.name, escapement, smallFirst ? "small first" : "large first")
                    << place.small << place.at << escapement << smallFirst;
}

void TestKeptCells::partCellsDrawAsFreshOnes()
{
    QFETCH(QSize, small);
    QFETCH(QPoint, at);
    QFETCH(int, escapement);
    QFETCH(bool, smallFirst);
    const QSize large(700, 700);
    // The label's origin placed so that it lies whole in the large picture.
    const QPoint inLarge = at + QPoint(300, 300);
    QtCanvas reused(480);
    QtCanvas fresh(480);
    const QImage wholeFresh = WriteLabel(fresh, large, inLarge, escapement);
    // The small picture, cut from the large one where it shows the label.
    const QImage partFresh = wholeFresh.copy(QRect(QPoint(300, 300), small));
    for (int round = 0; round < 2; ++round) {
        if ((round == 0) == smallFirst) {
            const QImage part = WriteLabel(reused, small, at, escapement);
            QCOMPARE(part, partFresh);
        } else {
            QCOMPARE(WriteLabel(reused, large, inLarge, escapement), wholeFresh);
        }
    }
    // Found again where they were made.
    QCOMPARE(WriteLabel(reused, small, at, escapement), partFresh);
    QCOMPARE(WriteLabel(reused, large, inLarge, escapement), wholeFresh);
}

void TestKeptCells::sidesAfterSidesPaintAsFresh_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("antialiased");
    QTest::newRow("96 dpi") << 96 << false;
    QTest::newRow("480 dpi") << 480 << false;
    QTest::newRow("480 dpi, smoothed") << 480 << true;
    QTest::newRow("2400 dpi") << 2400 << false;
}

void TestKeptCells::sidesAfterSidesPaintAsFresh()
{
    // One surface through sides that cut the labels and sides that hold them,
    // up and down, each picture what a fresh surface paints at that side.
    QFETCH(int, dpi);
    QFETCH(bool, antialiased);
    ImageBox reused(1, 1, dpi);
    reused.Surface().SetAntialiased(antialiased);
    for (const int side : {1, 100, 433, 1200, 433, 61, 1200, 1}) {
        reused.SetWidth(side);
        reused.SetHeight(side);
        for (const auto type : {ctRotateDial, ctRotatePointer}) {
            reused.Paint(30, type);
            ImageBox fresh(side, side, dpi);
            fresh.Surface().SetAntialiased(antialiased);
            fresh.Paint(30, type);
            QVERIFY2(reused.Image() == fresh.Image(), qPrintable(QStringLiteral("side %1, type %2").arg(side).arg(static_cast<int>(type))));
        }
    }
}

QTEST_MAIN(TestKeptCells)
#include "tst_keptcells.moc"
