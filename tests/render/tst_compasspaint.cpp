// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "PaintBoxes.h"

#include <QTest>

#include <algorithm>
#include <thread>

using render::clBlack;
using render::clGray;
using enum render::TCompassType;

namespace {

// The newline goes between lines and not after the last, so a search for one line, a newline and
// the start of the next matches only neighbours in the trace.
QString Join(const std::vector<std::string> &lines)
{
    QStringList list;
    for (const std::string &line : lines)
        list << QString::fromStdString(line);
    return list.join('\n');
}

// "x1 y1 x2 y2" of tick i (0-35 the long ticks, 36-71 the short ones).
QString Tick(const TracingBox &box, int i)
{
    // Starts and ends are gathered as two separate lists and paired by index, which holds only
    // while the pass makes one MoveTo and one LineTo for each tick and uses neither for anything
    // else.
    const auto from = box.LastPass("MoveTo");
    const auto to = box.LastPass("LineTo");
    // Guards the indexing below. The text returned can match no expected row, so the caller's
    // comparison fails and shows the reason.
    if (from.size() != 72 || to.size() != 72)
        return "not 72 ticks";
    // "MoveTo " and "LineTo " are both seven characters long, so the same cut leaves just the
    // coordinates of either.
    return QString::fromStdString(from[i].substr(7) + ' ' + to[i].substr(7));
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data fills
// the table for the slot without that ending, which then runs once per row, so the two names must
// change together and the QFETCH names must match the columns.
class TestCompassPaint : public QObject {
    Q_OBJECT

private slots:
    void ticks_data();
    void ticks();
    void labels_data();
    void labels();
    void numberEscapements_data();
    void numberEscapements();
    void numberLabelOfItsOwnWidth();
    void pointer_data();
    void pointer();
    void squaring_data();
    void squaring();
    void smallSides_data();
    void smallSides();
    void headingReadWhereItsModeNeedsIt_data();
    void headingReadWhereItsModeNeedsIt();
    void pointerRestoresPenAndBrush();
    void oneLabelFontAliveAtATime();
    void labelsMeasuredInPredecessorsFont();
    void stateLeftByThePass();
    void sameAfterEveryOtherPaint();
};

// At side 400 the centre is 200 and the ticks reach 170 out. A long tick starts at nine tenths of
// that, 153, so the one pointing down runs from 353 to 370. Angles count from straight down and
// grow anticlockwise on the screen.
void TestCompassPaint::ticks_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("heading");
    QTest::addColumn<render::TCompassType>("type");
    QTest::addColumn<int>("tick");
    QTest::addColumn<QString>("line");

    QTest::newRow("400 dial h0, first long tick points down") << 400 << 0 << ctRotateDial << 0 << "200 353 200 370";
    QTest::newRow("400 dial h0, second long tick") << 400 << 0 << ctRotateDial << 1 << "226 350 229 367";
    // At 30 degrees the outer end lies 170 * 0.5 = 85 to the right, but the floating-point sine
    // falls just under one half, and cutting off the fraction gives 284. Rounding would give 285
    // and break this row.
    QTest::newRow("400 dial h0, fourth tick ends at 284, not 285") << 400 << 0 << ctRotateDial << 3 << "276 332 284 347";
    QTest::newRow("400 dial h0, tenth tick points right") << 400 << 0 << ctRotateDial << 9 << "353 200 370 200";
    QTest::newRow("400 dial h0, nineteenth tick points up") << 400 << 0 << ctRotateDial << 18 << "200 47 200 30";
    // The cosine of 270 degrees comes out as a tiny negative number instead of zero, so a
    // coordinate just under 200 is cut to 199.
    QTest::newRow("400 dial h0, 28th tick falls to 199") << 400 << 0 << ctRotateDial << 27 << "47 199 30 199";
    QTest::newRow("400 dial h0, first short tick") << 400 << 0 << ctRotateDial << 36 << "214 360 214 369";
    QTest::newRow("400 dial h90, first tick points right") << 400 << 90 << ctRotateDial << 0 << "353 200 370 200";
    // A heading of 360 is not folded back to 0: the sine of a full turn is a hair below zero, so
    // the line stands at 199 where heading 0 gives 200.
    QTest::newRow("400 dial h360, one pixel left") << 400 << 360 << ctRotateDial << 0 << "199 353 199 370";
    QTest::newRow("400 pointer h90, dial unturned") << 400 << 90 << ctRotatePointer << 3 << "276 332 284 347";
    QTest::newRow("433 pointer h45, first tick") << 433 << 45 << ctRotatePointer << 0 << "216 383 216 402";
    // Half of 60 less the margin of 30 leaves no radius, so any tick index would give this same
    // point.
    QTest::newRow("60, every tick at the centre") << 60 << 45 << ctRotateDial << 50 << "30 30 30 30";
}

void TestCompassPaint::ticks()
{
    QFETCH(int, side);
    QFETCH(int, heading);
    QFETCH(render::TCompassType, type);
    QFETCH(int, tick);
    QFETCH(QString, line);

    TracingBox box(side, side, heading, type);
    box.Paint();
    QCOMPARE(Tick(box, tick), line);
}

// X and Y are where the text starts, and E is its escapement in tenths of a degree. At side 400
// the start lies 145 from the centre and half the text width to the side: N is at 200 - 10 = 190
// and 200 - 145 = 55.
void TestCompassPaint::labels_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("heading");
    QTest::addColumn<render::TCompassType>("type");
    QTest::addColumn<QStringList>("cardinals"); // N, E, S, W: "X Y E"

    QTest::newRow("400 offset 0") << 400 << 0 << ctRotateDial
        << QStringList{"190 55 3599", "345 190 2699", "210 345 1800", "55 210 4499"};
    QTest::newRow("400 rotate pointer, offset 0") << 400 << 217 << ctRotatePointer
        << QStringList{"190 55 3599", "345 190 2699", "210 345 1800", "55 210 4499"};
    // Turning the dial by 45 adds 450 to each escapement, give or take a tenth lost to truncation:
    // N goes from 3599 to 4049, S from 1800 to 2249. Sums past 3600 are kept as they are, which is
    // why W reads 4949.
    QTest::newRow("400 dial h45") << 400 << 45 << ctRotateDial
        << QStringList{"90 105 4049", "295 90 3149", "310 295 2249", "105 310 4949"};
    QTest::newRow("400 dial h90") << 400 << 90 << ctRotateDial
        << QStringList{"55 210 4499", "190 55 3599", "345 190 2699", "210 345 5399"};
    QTest::newRow("400 dial h360, text as at 0, one short") << 400 << 360 << ctRotateDial
        << QStringList{"190 55 7199", "345 190 6299", "210 345 5399", "55 210 8099"};
    QTest::newRow("433 dial h45, odd side") << 433 << 45 << ctRotateDial
        << QStringList{"98 112 4049", "321 98 3149", "335 321 2249", "112 335 4949"};
    QTest::newRow("433 offset 0, halves to even") << 433 << 0 << ctRotateDial
        << QStringList{"207 59 3599", "374 207 2699", "227 374 1800", "59 226 4499"};
}

void TestCompassPaint::labels()
{
    QFETCH(int, side);
    QFETCH(int, heading);
    QFETCH(render::TCompassType, type);
    QFETCH(QStringList, cardinals);

    TracingBox box(side, side, heading, type);
    box.Paint();
    const auto out = box.LastPass("TextOut");
    QCOMPARE(out.size(), std::size_t(12));
    const char *letters[] = {"\" N \"", "\" E \"", "\" S \"", "\" W \""};
    // The four cardinals are written first, in the order N, E, S, W. The row supplies X, Y and E,
    // then come the measured cell of 20 by 18 and the text, whose padding spaces are part of what
    // is drawn.
    for (int i = 0; i < 4; ++i) {
        const QString expected = "TextOut " + cardinals[i] + " 20 18 " + letters[i];
        QCOMPARE(QString::fromStdString(out[i]), expected);
    }
}

// A number label at a degrees has the escapement (360 - a) * 10 plus ten times the heading,
// sometimes one short. Which labels fall short depends on the heading: 60 gives 3000 at heading 0,
// but 6599 and not 6600 at 360.
void TestCompassPaint::numberEscapements_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<QString>("escapements"); // all twelve, in label order

    QTest::newRow("heading 0") << 0 << "3599 2699 1800 4499 3300 3000 2400 2100 1499 1199 599 299";
    QTest::newRow("heading 45")
        << 45 << "4049 3149 2249 4949 3750 3450 2850 2550 1949 1649 1049 749";
    QTest::newRow("heading 360")
        << 360 << "7199 6299 5399 8099 6900 6599 5999 5700 5099 4800 4199 3899";
}

void TestCompassPaint::numberEscapements()
{
    QFETCH(int, heading);
    QFETCH(QString, escapements);

    TracingBox box(400, 400, heading, ctRotateDial);
    box.Paint();
    QStringList found;
    QStringList texts;
    for (const std::string &line : box.LastPass("TextOut")) {
        // Splitting at spaces puts the escapement in field 3, after the call's name, X and Y. The
        // text holds spaces itself, so it is cut out from the first quote on instead.
        const QStringList f = QString::fromStdString(line).split(' ');
        found << f[3];
        texts << QString::fromStdString(line.substr(line.find('"')));
    }
    QCOMPARE(found.join(' '), escapements);
    QCOMPARE(texts.join(','), QString(R"(" N "," E "," S "," W "," 30 "," 60 "," 120 "," 150 ",)"
                                      R"(" 210 "," 240 "," 300 "," 330 ")"));
}

// With a width of 36 the label must be shifted back by 18 along its own direction, not by the 10
// of the default cell. For 120 degrees the point 145 out is about (325.6, 272.5), and the shift
// moves it to (334.6, 256.9), rounded to 335 257. A fixed shift of 10 would give 331 264.
void TestCompassPaint::numberLabelOfItsOwnWidth()
{
    TracingBox box(400, 400, 0, ctRotatePointer, 36, 18);
    box.Paint();
    QCOMPARE(QString::fromStdString(box.LastPass("TextOut").at(6)),
             QString(R"(TextOut 335 257 2400 36 18 " 120 ")"));
}

// Each polygon is the far point followed by the two corners of the base, 10 to either side of the
// centre. Red and black share the base and point opposite ways.
void TestCompassPaint::pointer_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("heading");
    QTest::addColumn<render::TCompassType>("type");
    QTest::addColumn<QString>("red");
    QTest::addColumn<QString>("black");

    QTest::newRow("pointer h90")
        << 400 << 90 << ctRotatePointer << "370 200 200 210 200 190" << "30 200 200 210 200 190";
    // 170 * 0.7071 is 120.2, so the tip lies at 320.2 and 79.8. Cutting the fraction gives 320 79,
    // where rounding would give 80; the corner at 192.9 becomes 192 in the same way.
    QTest::newRow("pointer h45, truncated not rounded")
        << 400 << 45 << ctRotatePointer << "320 79 207 207 192 192" << "79 320 207 207 192 192";
    QTest::newRow("pointer h15")
        << 400 << 15 << ctRotatePointer << "243 35 209 202 190 197" << "156 364 209 202 190 197";
    QTest::newRow("pointer h30")
        << 400 << 30 << ctRotatePointer << "284 52 208 204 191 195" << "115 347 208 204 191 195";
    QTest::newRow("pointer h135")
        << 400 << 135 << ctRotatePointer << "320 320 192 207 207 192" << "79 79 192 207 207 192";
    QTest::newRow("pointer h0, the upward 199s")
        << 400 << 0 << ctRotatePointer << "200 30 210 200 190 199" << "199 370 210 200 190 199";
    // Only ctRotatePointer turns the pointer. With the other types a heading of 77 must give
    // exactly the points of heading 0.
    QTest::newRow("dial h77, points up")
        << 400 << 77 << ctRotateDial << "200 30 210 200 190 199" << "199 370 210 200 190 199";
    QTest::newRow("no type, points up")
        << 400 << 77 << ctNone << "200 30 210 200 190 199" << "199 370 210 200 190 199";
    QTest::newRow("433 pointer h45")
        << 433 << 45 << ctRotatePointer << "347 84 223 223 208 208" << "84 347 223 223 208 208";
    QTest::newRow("433 dial, points up")
        << 433 << 45 << ctRotateDial << "216 30 226 216 206 215" << "215 402 226 216 206 215";
}

void TestCompassPaint::pointer()
{
    QFETCH(int, side);
    QFETCH(int, heading);
    QFETCH(render::TCompassType, type);
    QFETCH(QString, red);
    QFETCH(QString, black);

    TracingBox box(side, side, heading, type);
    box.Paint();
    const auto polygons = box.LastPass("Polygon");
    QCOMPARE(polygons.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(polygons[0].substr(8)), red);
    QCOMPARE(QString::fromStdString(polygons[1].substr(8)), black);

    // Red fill for the tip, black for the tail, pen black around both.
    const QString trace = Join(box.Lines());
    // Matching across the newline proves that the fill colour was set immediately before its
    // polygon. Colours are traced with red in the lowest byte, so 0000FF is red.
    QVERIFY(trace.contains("BrushColor 0000FF\nPolygon " + red));
    QVERIFY(trace.contains("BrushColor 000000\nPolygon " + black));
}

// The longer side is cut to the shorter, and a change of size calls for another pass. The settled
// pass still sets the width to the value it already has, so SetWidth appears in the square row
// too.
void TestCompassPaint::squaring_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("passes");
    QTest::addColumn<QString>("firstPass"); // the first lines of the last pass

    QTest::newRow("433 x 457, height squared, then a second pass") << 433 << 457 << 2
        << "Pass 433 433\nSetWidth 433\nPenWidth 4\nPenColor 000000\nBrushColor 808080\n"
           "BrushStyle bsSolid\nRectangle 0 0 433 433\nPenColor FFFFFF\nPenWidth 2\nEllipse 30 30 403 403";
    QTest::newRow("500 x 300, width squared") << 500 << 300 << 2
        << "Pass 300 300\nSetWidth 300\nPenWidth 4\nPenColor 000000\nBrushColor 808080\n"
           "BrushStyle bsSolid\nRectangle 0 0 300 300\nPenColor FFFFFF\nPenWidth 2\nEllipse 30 30 270 270";
    QTest::newRow("400 square, one pass") << 400 << 400 << 1
        << "Pass 400 400\nSetWidth 400\nPenWidth 4\nPenColor 000000\nBrushColor 808080\n"
           "BrushStyle bsSolid\nRectangle 0 0 400 400\nPenColor FFFFFF\nPenWidth 2\nEllipse 30 30 370 370";
}

void TestCompassPaint::squaring()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, passes);
    QFETCH(QString, firstPass);

    TracingBox box(width, height, 45, ctRotatePointer);
    QCOMPARE(box.Paint(), passes);
    QCOMPARE(box.Width(), box.Height());
    const auto lines = box.Lines();
    const auto last = std::find_if(lines.rbegin(), lines.rend(),
                                   [](const std::string &l) { return l.rfind("Pass ", 0) == 0; });
    QVERIFY(last != lines.rend());
    // base() of a reverse iterator points one past the element found, so base() - 1 is the "Pass"
    // line itself. The range takes that line and the nine after it, ten in all, as many as each
    // row lists.
    const std::vector<std::string> head(last.base() - 1, last.base() + 9);
    QCOMPARE(Join(head), firstPass);
    if (passes == 2) {
        const QString first = QString::fromStdString(lines[1]);
        QCOMPARE(first, height > width ? QString("SetHeight %1").arg(width)
                                       : QString("SetWidth %1").arg(height));
    }
}

void TestCompassPaint::smallSides_data()
{
    QTest::addColumn<int>("side");
    for (int side : {0, 1, 2, 30, 59, 60, 61, 62})
        QTest::addRow("side %d", side) << side;
}

void TestCompassPaint::smallSides()
{
    QFETCH(int, side);
    for (const auto type : {ctNone, ctRotateDial, ctRotatePointer}) {
        // The extra 7 in height makes even a side of 0 go through the squaring, so the height must
        // come back down to the side.
        TracingBox box(side, side + 7, 45, type);
        box.Paint();
        QCOMPARE(box.Height(), side);
        QCOMPARE(box.LastPass("LineTo").size(), std::size_t(72));
        QCOMPARE(box.LastPass("TextOut").size(), std::size_t(12));
        QCOMPARE(box.LastPass("Polygon").size(), std::size_t(2));
        // Below a side of 60 the right edge of the ring lies left of its left edge: a side of 0
        // gives "Ellipse 30 30 -30 -30". The pass must still make its full set of calls instead of
        // leaving early.
        const QString ring = QString("Ellipse 30 30 %1 %1").arg(side - 30);
        QCOMPARE(QString::fromStdString(box.LastPass("Ellipse").at(0)), ring);
    }
}

// The dial's ticks and labels turn with the heading, so that mode needs it before anything is
// drawn. A turning pointer needs it only once the last label, 330, is written. Empty strings stand
// for a heading that must not be read at all.
void TestCompassPaint::headingReadWhereItsModeNeedsIt_data()
{
    QTest::addColumn<render::TCompassType>("type");
    QTest::addColumn<QString>("after"); // the line just before the one read
    QTest::addColumn<QString>("before"); // the line just after it

    QTest::newRow("rotate dial: before the drawing") << ctRotateDial << "Pass 400 400" << "SetWidth 400";
    QTest::newRow("rotate pointer: after the labels")
        << ctRotatePointer << R"(TextOut 119 79 299 20 18 " 330 ")" << "PenColor 000000";
    QTest::newRow("no type: never") << ctNone << "" << "";
}

void TestCompassPaint::headingReadWhereItsModeNeedsIt()
{
    QFETCH(render::TCompassType, type);
    QFETCH(QString, after);
    QFETCH(QString, before);

    TracingBox box(400, 400, 0, type);
    box.Paint();
    const auto lines = box.Lines();
    const auto reads = std::count(lines.begin(), lines.end(), "ReadHeading");
    QCOMPARE(reads, after.isEmpty() ? 0 : 1);
    if (reads == 1) {
        const auto at = std::find(lines.begin(), lines.end(), "ReadHeading");
        QCOMPARE(QString::fromStdString(*(at - 1)), after);
        QCOMPARE(QString::fromStdString(*(at + 1)), before);
    }
}

// Calls DrawPointer without a whole pass, with the centre and radius of a 400 box. The two odd
// colours are ones the pointer does not use itself, so finding them afterwards shows they were put
// back, the pen first and then the brush.
void TestCompassPaint::pointerRestoresPenAndBrush()
{
    TracingBox box(400, 400, 0, ctRotatePointer);
    render::Canvas &canvas = box.GetCanvas();
    canvas.SetPenColor(0x123456);
    canvas.SetBrushColor(0x654321);
    render::TPaintContext context{box, {}, {200, 200}, 170.0};
    render::DrawPointer(context, 0.5);
    QCOMPARE(canvas.PenColor(), render::TColor(0x123456));
    QCOMPARE(canvas.BrushColor(), render::TColor(0x654321));
    const auto lines = box.Lines();
    QCOMPARE(QString::fromStdString(lines[lines.size() - 2]), QString("PenColor 123456"));
    QCOMPARE(QString::fromStdString(lines.back()), QString("BrushColor 654321"));
}

namespace {

// Counts the font objects alive each time a label is written.
class FontCountingBox : public TracingBox {
public:
    using TracingBox::TracingBox;
    // Painting reaches this canvas through the GetCanvas override below, so the box's own canvas
    // is bypassed. The nested name hides render::Canvas within the box, which is why the override
    // has to spell out the namespace in its return type.
    class Canvas : public render::BlankCanvas {
    public:
        Canvas() : BlankCanvas(20, 18) {}
        std::vector<int> alive;

    protected:
        void DrawText(int, int, std::string_view, const render::Font &) override
        {
            alive.push_back(render::Font::Alive());
        }
    } canvas;
    render::Canvas &GetCanvas() override { return canvas; }
};

} // namespace

void TestCompassPaint::oneLabelFontAliveAtATime()
{
    // Taken before the box exists and compared again after its block ends, so a font that outlives
    // the box is caught as well.
    const int before = render::Font::Alive();
    {
        FontCountingBox box(400, 400, 45, ctRotateDial);
        box.Paint();
        box.Paint();
        QCOMPARE(box.canvas.alive.size(), std::size_t(24));
        // One font above the starting count, at every label of both paints: the previous label's
        // font must be gone by the time the next is written, also where the second paint takes
        // over from the first.
        for (int alive : box.canvas.alive)
            QCOMPARE(alive, before + 1);
        QCOMPARE(box.canvas.FontHandle().Record().lfEscapement, 749); // the last label's
    }
    QCOMPARE(render::Font::Alive(), before);
}

void TestCompassPaint::labelsMeasuredInPredecessorsFont()
{
    TracingBox box(400, 400, 0, ctRotateDial);
    box.Paint();
    const auto lines = box.Lines();
    // Each measure comes after the previous label's font was handed to the
    // canvas, and before its own is made.
    QStringList order;
    for (const std::string &line : lines) {
        // rfind with position 0 can match only at the start of the line, so this is a test for a
        // prefix. Lines of other kinds are passed over, and only the relative order of these three
        // counts.
        if (line.rfind("TextWidth", 0) == 0)
            order << "measure";
        else if (line.rfind("CreateFontIndirect", 0) == 0)
            order << "create";
        else if (line.rfind("TextOut", 0) == 0)
            order << "write";
    }
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected << "measure" << "create" << "write";
    QCOMPARE(order, expected);
    QVERIFY(Join(lines).contains(R"(GetObject 60 60 -16 0 0 400 "Arial")"));
}

// The pointer puts back the frame's gray brush after its red and black fills, and the pen keeps
// the ring's width of 2. The last escapement is 299, as at heading 0, because the labels do not
// turn when the pointer does.
void TestCompassPaint::stateLeftByThePass()
{
    TracingBox box(400, 400, 45, ctRotatePointer);
    box.Paint();
    render::CanvasBase &state = box.State();
    QCOMPARE(state.PenColor(), clBlack);
    QCOMPARE(state.PenWidth(), 2);
    QCOMPARE(state.BrushColor(), clGray);
    QVERIFY(state.BrushStyle() == render::TBrushStyle::bsSolid);
    QCOMPARE(state.FontColor(), render::clWhite);
    QCOMPARE(state.FontAttrs().Name, std::string("Arial"));
    QCOMPARE(state.FontHandle().Record().lfEscapement, 299);
}

// What the pass and its arithmetic keep between paints decides nothing: each
// paint of a sequence that goes back and forth between sides, headings and
// types, so that kept results are found, passed over and pushed out, traces
// as the same paint does on a thread of its own, which has kept nothing.
void TestCompassPaint::sameAfterEveryOtherPaint()
{
    // Each call builds a new box, so anything that carries over from one paint to the next must be
    // kept outside it.
    const auto trace = [](int side, int heading, render::TCompassType type) {
        TracingBox box(side, side, heading, type);
        box.Paint();
        return Join(box.Lines());
    };
    constexpr int sides[] = {433, 433, 434, 100, 433};
    constexpr int headings[] = {0, 7, 0, 360, -7, 45, 0};
    constexpr render::TCompassType types[] = {ctRotateDial, ctRotatePointer, ctNone};
    // The list lengths 5, 7 and 3 share no factor, so 5 * 7 * 3 = 105 steps meet each combination
    // of positions exactly once. Changing the length of a list means changing this count.
    for (int i = 0; i < 105; ++i) {
        const int side = sides[i % 5];
        const int heading = headings[i % 7];
        const render::TCompassType type = types[i % 3];
        const QString here = trace(side, heading, type);
        QString alone;
        // The join must come before the comparison: the thread writes to alone by reference.
        std::thread([&] { alone = trace(side, heading, type); }).join();
        if (here != alone)
            QFAIL(qPrintable(QString("paint %1 (side %2, heading %3, type %4) differs from a first paint")
                                 .arg(i).arg(side).arg(heading).arg(int(type))));
    }
}

// Runs the tests without creating an application object. The include after it is needed because a
// class with Q_OBJECT is declared in a .cpp file, and its generated code has to be compiled with
// it.
QTEST_APPLESS_MAIN(TestCompassPaint)
#include "tst_compasspaint.moc"
