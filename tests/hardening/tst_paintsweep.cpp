// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Paints the compass for every heading of the field's range in each compass
// type, and for every side up to 100 and a spread up to 1000, square and not,
// checking what must hold for any input. Built under UBSan, every real-to-
// integer conversion of the pass is checked on the way.
#include "BlankCanvas.h"
#include "CompassPaint.h"

#include <QElapsedTimer>
#include <QList>
#include <QSize>
#include <QTest>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace render;

namespace {

enum class Op { Rectangle, Ellipse, MoveTo, LineTo, TextOut, Polygon };

struct Label {
    std::string Text;
    TPoint Anchor;
    int Escapement;
    int Width;
    int Height;
    TColor Pen;
    TColor Brush;
    TColor Font;
    int FontsAlive;
};

struct Polygon {
    std::vector<TPoint> Points;
    TColor Pen;
    TColor Brush;
};

// What one pass did, in a form cheap enough to keep for a hundred thousand
// passes: the drawing calls in order, the tick ends, the labels, the pointer.
struct PassRecord {
    std::vector<Op> Ops;
    std::vector<TPoint> TickEnds; // MoveTo, LineTo, MoveTo, ...
    std::vector<TColor> TickPens;
    std::vector<int> TickWidths;
    std::vector<TRect> Rectangles;
    std::vector<TRect> Ellipses;
    std::vector<Label> Labels;
    std::vector<Polygon> Polygons;
    // Where the heading was read: labels and polygons drawn before each read.
    std::vector<std::pair<std::size_t, std::size_t>> HeadingReads;

    void Clear()
    {
        Ops.clear();
        TickEnds.clear();
        TickPens.clear();
        TickWidths.clear();
        Rectangles.clear();
        Ellipses.clear();
        Labels.clear();
        Polygons.clear();
        HeadingReads.clear();
    }
};

// The blank surface with every drawing call noted in the record.
class SweepCanvas : public BlankCanvas {
public:
    SweepCanvas(PassRecord &record, int textWidth, int textHeight)
        : BlankCanvas(textWidth, textHeight), m_record(record) {}

    void Rectangle(const TRect &rect) override
    {
        m_record.Ops.push_back(Op::Rectangle);
        m_record.Rectangles.push_back(rect);
    }
    void Ellipse(int x1, int y1, int x2, int y2) override
    {
        m_record.Ops.push_back(Op::Ellipse);
        m_record.Ellipses.push_back({x1, y1, x2, y2});
    }
    void MoveTo(int x, int y) override
    {
        m_record.Ops.push_back(Op::MoveTo);
        m_record.TickEnds.push_back({x, y});
        BlankCanvas::MoveTo(x, y);
    }
    void LineTo(int x, int y) override
    {
        m_record.Ops.push_back(Op::LineTo);
        m_record.TickEnds.push_back({x, y});
        m_record.TickPens.push_back(PenColor());
        m_record.TickWidths.push_back(PenWidth());
        BlankCanvas::LineTo(x, y);
    }
    void Polygon(std::span<const TPoint> points) override
    {
        m_record.Ops.push_back(Op::Polygon);
        m_record.Polygons.push_back({{points.begin(), points.end()}, PenColor(), BrushColor()});
    }
    void TextOut(int x, int y, std::string_view text) override
    {
        m_record.Ops.push_back(Op::TextOut);
        m_record.Labels.push_back({std::string(text), {x, y}, FontHandle().Record().lfEscapement,
                                   TextWidth(text), TextHeight(text), PenColor(), BrushColor(),
                                   FontColor(), Font::Alive()});
        BlankCanvas::TextOut(x, y, text);
    }

private:
    PassRecord &m_record;
};

class SweepBox : public PaintTarget, public CompassInputs {
public:
    SweepBox(int width, int height, std::int32_t heading, TCompassType type, int textWidth, int textHeight)
        : m_width(width), m_height(height), m_heading(heading), m_type(type),
          m_canvas(m_record, textWidth, textHeight) {}

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void SetWidth(int width) override { m_width = width; }
    void SetHeight(int height) override { m_height = height; }
    Canvas &GetCanvas() override { return m_canvas; }
    SweepCanvas &State() { return m_canvas; }

    std::int32_t Heading() override
    {
        m_record.HeadingReads.emplace_back(m_record.Labels.size(), m_record.Polygons.size());
        return m_heading;
    }
    TCompassType CompassType() override { return m_type; }

    // Paints until the box is settled; the record holds the last pass.
    int Paint()
    {
        return PaintUntilSettled(*this, *this, [this](int, int) { m_record.Clear(); });
    }
    const PassRecord &Record() const { return m_record; }

private:
    int m_width;
    int m_height;
    std::int32_t m_heading;
    TCompassType m_type;
    PassRecord m_record;
    SweepCanvas m_canvas;
};

// The label set: text and the dial angle as a multiple j of pi/6.
struct LabelEntry {
    const char *Text;
    int Sixths;
};
constexpr std::array<LabelEntry, 12> LabelSet{{{" N ", 6}, {" E ", 3}, {" S ", 0}, {" W ", 9},
                                               {" 30 ", 5}, {" 60 ", 4}, {" 120 ", 2},
                                               {" 150 ", 1}, {" 210 ", -1}, {" 240 ", -2},
                                               {" 300 ", -4}, {" 330 ", -5}}};

constexpr double Pi = 3.14159265358979323846;

std::string Where(int width, int height, std::int32_t heading, TCompassType type)
{
    return "side " + std::to_string(width) + "x" + std::to_string(height) + ", heading " +
           std::to_string(heading) + ", type " + std::string(NamesOf(type).Word) + ": ";
}

bool Near(TPoint p, double x, double y, double tolerance)
{
    return std::abs(p.X - x) <= tolerance && std::abs(p.Y - y) <= tolerance;
}

// The point is (x, y) cut toward zero. The pass works in extended precision
// and these in double, so values within a hair of a whole number may land
// on either side of it.
bool Truncated(TPoint p, double x, double y)
{
    constexpr double hair = 1e-3;
    const auto cut = [](int v, double exact) {
        return v == static_cast<int>(std::trunc(exact - hair)) ||
               v == static_cast<int>(std::trunc(exact + hair));
    };
    return cut(p.X, x) && cut(p.Y, y);
}

// The written escapement against the exact one: the same, or a tenth nearer
// zero when the angle handed over as a double lies a hair short. Escapements
// past the record's range keep their direction modulo a whole turn.
bool EscapementFits(int written, std::int64_t exact)
{
    const std::int64_t toward = exact > 0 ? exact - 1 : exact < 0 ? exact + 1 : exact;
    if (exact > std::numeric_limits<std::int32_t>::min() &&
        exact < std::numeric_limits<std::int32_t>::max())
        return written == exact || written == toward;
    const std::int64_t turn = (((written - exact) % 3600) + 3600) % 3600;
    return turn == 0 || turn == 1 || turn == 3599;
}

// Paints one input and returns the first rule it breaks, or an empty text.
std::string Check(int width, int height, std::int32_t heading, TCompassType type, int textWidth = 20,
                  int textHeight = 18)
{
    const std::string where = Where(width, height, heading, type);
    const int fontsBefore = Font::Alive();
    SweepBox box(width, height, heading, type, textWidth, textHeight);
    const int passes = box.Paint();
    const PassRecord &r = box.Record();

    const int w = std::min(width, height);
    if (box.Width() != w || box.Height() != w)
        return where + "box left " + std::to_string(box.Width()) + "x" +
               std::to_string(box.Height());
    if (passes != (width == height ? 1 : 2))
        return where + std::to_string(passes) + " passes";

    static const std::vector<Op> order = [] {
        std::vector<Op> ops{Op::Rectangle, Op::Ellipse};
        for (int i = 0; i < 72; ++i) {
            ops.push_back(Op::MoveTo);
            ops.push_back(Op::LineTo);
        }
        ops.insert(ops.end(), 12, Op::TextOut);
        ops.insert(ops.end(), 2, Op::Polygon);
        return ops;
    }();
    if (r.Ops != order)
        return where + "not face, ring, 72 ticks, 12 labels and 2 polygons in that order";

    if (r.Rectangles[0] != TRect{0, 0, w, w})
        return where + "face is not the square box";
    if (r.Ellipses[0] != TRect{30, 30, w - 30, w - 30})
        return where + "ring box is not 30 in from the edges";

    // Heading: read once, before anything is drawn when the dial turns, after
    // the labels when the pointer does, never when no type is selected.
    using Read = std::pair<std::size_t, std::size_t>;
    const std::vector<Read> reads = type == TCompassType::ctRotateDial ? std::vector<Read>{{0, 0}}
                                    : type == TCompassType::ctRotatePointer ? std::vector<Read>{{12, 0}}
                                                : std::vector<Read>{};
    if (r.HeadingReads != reads)
        return where + "heading read " + std::to_string(r.HeadingReads.size()) +
               " times or at the wrong moment";

    const int half = w / 2;
    const double radius = half - 30;
    const double offset = type == TCompassType::ctRotateDial ? heading * Pi / 180 : 0.0;
    const double step = Pi / 18;
    for (int i = 0; i < 72; ++i) {
        const double t = offset + (i < 36 ? i * step : step / 2 + (i - 36) * step);
        const double inner = (i < 36 ? 0.9 : 0.95) * radius;
        const TPoint from = r.TickEnds[2 * i];
        const TPoint to = r.TickEnds[2 * i + 1];
        if (!Truncated(from, half + inner * std::sin(t), half + inner * std::cos(t)) ||
            !Truncated(to, half + radius * std::sin(t), half + radius * std::cos(t)))
            return where + "tick " + std::to_string(i) + " off its radius or angle";
        if (r.TickPens[i] != clWhite || r.TickWidths[i] != 2)
            return where + "tick " + std::to_string(i) + " not white and 2 wide";
    }

    const double b = 0.8 * radius;
    for (std::size_t i = 0; i < LabelSet.size(); ++i) {
        const Label &l = r.Labels[i];
        const std::string name = "label " + std::to_string(i + 1) + " ";
        if (l.Text != LabelSet[i].Text)
            return where + name + "reads \"" + l.Text + "\"";
        const std::int64_t exact = 300ll * LabelSet[i].Sixths + 1800 +
                                   (type == TCompassType::ctRotateDial ? 10ll * heading : 0);
        if (!EscapementFits(l.Escapement, exact))
            return where + name + "escapement " + std::to_string(l.Escapement) + " for " +
                   std::to_string(exact);
        if (l.Pen != clBlack || l.Brush != clGray || l.Font != clWhite)
            return where + name + "not white on gray";
        if (l.FontsAlive != fontsBefore + 1)
            return where + name + std::to_string(l.FontsAlive - fontsBefore) + " fonts alive";
        // The cell's centre on the label circle: the anchor lies half a width
        // back along the tangent and half a height out from that point.
        const double s = b + l.Height / 2.0;
        if (s >= 0) {
            const double a = LabelSet[i].Sixths * Pi / 6 + offset;
            const double x = w / 2.0 + s * std::sin(a) + l.Width / 2.0 * std::cos(a);
            const double y = w / 2.0 + s * std::cos(a) - l.Width / 2.0 * std::sin(a);
            if (!Near(l.Anchor, x, y, 0.501))
                return where + name + "anchor (" + std::to_string(l.Anchor.X) + ", " +
                       std::to_string(l.Anchor.Y) + ") off its place";
        }
    }

    // Pointer: red tip to the heading, black tail behind, on a 20-pixel base.
    const double a = type == TCompassType::ctRotatePointer ? heading * Pi / 180 - Pi / 2 : -Pi / 2;
    const double ux = std::cos(a);
    const double uy = std::sin(a);
    const Polygon &red = r.Polygons[0];
    const Polygon &black = r.Polygons[1];
    if (red.Points.size() != 3 || black.Points.size() != 3)
        return where + "pointer triangles without three corners";
    if (red.Brush != clRed || black.Brush != clBlack || red.Pen != clBlack || black.Pen != clBlack)
        return where + "pointer not red and black in a black outline";
    if (!Truncated(red.Points[0], half + radius * ux, half + radius * uy) ||
        !Truncated(black.Points[0], half - radius * ux, half - radius * uy) ||
        !Truncated(red.Points[1], half - 10 * uy, half + 10 * ux) ||
        !Truncated(red.Points[2], half + 10 * uy, half - 10 * ux) ||
        red.Points[1] != black.Points[1] || red.Points[2] != black.Points[2])
        return where + "pointer corners off their places";

    // Left on the canvas: black pen of width 2, solid gray brush, the white
    // font of the last label and no other.
    SweepCanvas &state = box.State();
    if (state.PenColor() != clBlack || state.PenWidth() != 2)
        return where + "pen not left black, width 2";
    if (state.BrushColor() != clGray || state.BrushStyle() != TBrushStyle::bsSolid)
        return where + "brush not left solid gray";
    if (state.FontColor() != clWhite || state.FontAttrs().Name != "Arial" ||
        state.FontHandle().Record().lfEscapement != r.Labels.back().Escapement)
        return where + "canvas font not the last label's";
    if (Font::Alive() != fontsBefore + 1)
        return where + std::to_string(Font::Alive() - fontsBefore) + " fonts alive after the pass";
    return {};
}

QList<int> Range(int from, int to, int step = 1)
{
    QList<int> list;
    for (int i = from; i <= to; i += step)
        list << i;
    return list;
}

// Sides from..to, as squares and one and thirty pixels off square both ways.
QList<QSize> Sides(const QList<int> &sides)
{
    QList<QSize> list;
    for (int s : sides)
        list << QSize(s, s) << QSize(s, s + 1) << QSize(s + 1, s) << QSize(s, s + 30)
             << QSize(s + 30, s);
    return list;
}

const QList<int> FewHeadings{-3600, -3599, -361, -360, -1, 0, 1, 45, 90, 359, 360, 361, 3599, 3600};

} // namespace

Q_DECLARE_METATYPE(QList<QSize>)

class TestPaintSweep : public QObject {
    Q_OBJECT

private slots:
    void sweep_data();
    void sweep();
    void labelsOfTheirOwnSize();
};

void TestPaintSweep::sweep_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QList<int>>("headings");

    const QList<int> all = Range(-3600, 3600);
    QTest::newRow("every heading, side 400") << QList<QSize>{{400, 400}} << all;
    QTest::newRow("every heading, 433 x 457 squared to the odd side 433") << QList<QSize>{{433, 457}} << all;
    QTest::newRow("every heading, side 61, ring of one pixel") << QList<QSize>{{61, 61}} << all;
    QTest::newRow("every heading, side 60, radius 0") << QList<QSize>{{60, 60}} << all;
    QTest::newRow("every heading, side 7, radius below 0") << QList<QSize>{{7, 7}} << all;
    QTest::newRow("every heading, side 1000") << QList<QSize>{{1000, 1000}} << all;
    QTest::newRow("sides 0 to 100, square and not") << Sides(Range(0, 100)) << FewHeadings;
    QTest::newRow("sides spread to 1000, square and not")
        << Sides(Range(101, 1000, 9) << 1000) << FewHeadings;
    QTest::newRow("headings beyond the field, up to the 32-bit limits")
        << QList<QSize>{{400, 400}, {433, 457}, {0, 0}}
        << QList<int>{std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 1,
                      -214748365, -3601, 3601, 214748364, std::numeric_limits<int>::max()};
}

void TestPaintSweep::sweep()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(QList<int>, headings);

    QElapsedTimer timer;
    timer.start();
    int painted = 0;
    for (const QSize &size : sizes) {
        for (int heading : headings) {
            for (const TCompassType type : {TCompassType::ctRotateDial, TCompassType::ctRotatePointer, TCompassType::ctNone}) {
                const std::string fault = Check(size.width(), size.height(), heading, type);
                if (!fault.empty())
                    QFAIL(fault.c_str());
                ++painted;
            }
        }
    }
    qInfo("%d inputs in %lld ms", painted, static_cast<long long>(timer.elapsed()));
}

// Wide and tall label cells move the anchors; the rules hold for them too.
void TestPaintSweep::labelsOfTheirOwnSize()
{
    for (int heading : FewHeadings) {
        for (const TCompassType type : {TCompassType::ctRotateDial, TCompassType::ctRotatePointer}) {
            for (auto [w, h] : {std::pair{1, 1}, {36, 18}, {120, 40}, {400, 200}}) {
                const std::string fault = Check(433, 433, heading, type, w, h);
                if (!fault.empty())
                    QFAIL(("cell " + std::to_string(w) + "x" + std::to_string(h) + ", " + fault).c_str());
            }
        }
    }
}

QTEST_APPLESS_MAIN(TestPaintSweep)
#include "tst_paintsweep.moc"
