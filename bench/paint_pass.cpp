// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Costs of one paint pass of the compass, on the Qt surface as the window
// uses it and on the recorder, and of the floor beneath them; where the
// program's arithmetic is the x87 unit's, the same passes with the portable
// arithmetic beside them (the rows ending in /Portable).
#include "PaintBoxes.h"
#include "QtCanvas.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>
#include <sstream>
#include <utility>
#include <vector>

#if defined(COMPASS_BENCH_PORTABLE)
// The pass built once more with the portable arithmetic (src/render).
namespace render::portable {
void CompassPaint(PaintTarget &box, CompassInputs &inputs);
}
#endif

namespace {

using Pass = void (*)(render::PaintTarget &, render::CompassInputs &);

constexpr int Side = 433;

// A heading that moves on by a few degrees on every read of the type, so
// that no two passes in a row draw the same picture.
class MovingInputs : public render::CompassInputs {
public:
    explicit MovingInputs(render::TCompassType type) : m_type(type) {}
    std::int32_t Heading() override { return m_heading; }
    render::TCompassType CompassType() override
    {
        m_heading = (m_heading + 7) % 360;
        return m_type;
    }

private:
    render::TCompassType m_type;
    std::int32_t m_heading = 0;
};

// A square box over an image, painted by either build of the pass as
// ImageBox paints: the box's font put on the canvas, then one pass.
class QtBox : public render::PaintTarget {
public:
    QtBox() : m_image(Side, Side, QImage::Format_RGB32), m_canvas(96) { m_image.fill(Qt::white); }
    int Width() const override { return Side; }
    int Height() const override { return Side; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    render::Canvas &GetCanvas() override { return m_canvas; }
    QtCanvas &Surface() { return m_canvas; }
    const QImage &Image() const { return m_image; }

    void Paint(Pass pass, render::CompassInputs &inputs)
    {
        QPainter painter(&m_image);
        m_canvas.AssignFont({});
        m_canvas.Begin(painter);
        pass(*this, inputs);
        m_canvas.End();
    }

private:
    QImage m_image;
    QtCanvas m_canvas;
};

void QtPass(benchmark::State &state, Pass pass, render::TCompassType type, bool antialiased)
{
    QtBox box;
    box.Surface().SetAntialiased(antialiased);
    MovingInputs inputs(type);
    for (auto _ : state) {
        box.Paint(pass, inputs);
        benchmark::DoNotOptimize(box.Image().constBits());
    }
}

void RecordingPass(benchmark::State &state, Pass pass)
{
    std::ostringstream trace;
    render::BlankCanvas blank(20, 18);
    render::RecordingCanvas recorder(blank, trace);
    FixedBox box(Side, Side, recorder);
    MovingInputs inputs(render::TCompassType::ctRotateDial);
    for (auto _ : state) {
        trace.str({});
        pass(box, inputs);
        benchmark::DoNotOptimize(trace.tellp());
    }
}

// The pass's own arithmetic, on a canvas that keeps state and draws nothing.
void BlankPass(benchmark::State &state, Pass pass)
{
    render::BlankCanvas blank(20, 18);
    FixedBox box(Side, Side, blank);
    MovingInputs inputs(render::TCompassType::ctRotateDial);
    for (auto _ : state)
        pass(box, inputs);
}

void Fill(benchmark::State &state)
{
    QImage image(Side, Side, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(0x80, 0x80, 0x80));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The shapes of the pass one at a time on the Qt surface, with the pass's
// pens, brushes and coordinates at 433, the heading moving on every time.
void Face(QtCanvas &canvas, int)
{
    canvas.SetPenWidth(4);
    canvas.SetPenColor(render::clBlack);
    canvas.SetBrushColor(render::clGray);
    canvas.Rectangle({0, 0, Side, Side});
}

void Ring(QtCanvas &canvas, int)
{
    canvas.SetPenWidth(2);
    canvas.SetPenColor(render::clWhite);
    canvas.SetBrushColor(render::clGray);
    canvas.Ellipse(30, 30, Side - 30, Side - 30);
}

// What the real pass draws of the ticks (turned by the heading in
// rotate-dial mode) and of the pointer (turned to it in rotate-pointer
// mode), for every whole heading, kept before the timing starts.
class ShapeCapture : public render::BlankCanvas {
public:
    ShapeCapture() : BlankCanvas(20, 18) {}
    void Polygon(std::span<const render::TPoint> points) override
    {
        Polygons.push_back({points[0], points[1], points[2]});
    }
    std::vector<std::pair<render::TPoint, render::TPoint>> Lines;
    std::vector<std::array<render::TPoint, 3>> Polygons;

protected:
    void DrawLine(render::TPoint from, render::TPoint to) override { Lines.push_back({from, to}); }
};

struct PassShapes {
    std::vector<std::pair<render::TPoint, render::TPoint>> Ticks;
    std::vector<std::array<render::TPoint, 3>> Pointer;
};

const std::vector<PassShapes> &ShapesByHeading()
{
    static const std::vector<PassShapes> shapes = [] {
        std::vector<PassShapes> all;
        for (int heading = 0; heading < 360; ++heading) {
            ShapeCapture dial;
            ShapeCapture pointer;
            FixedBox dialBox(Side, Side, dial);
            FixedBox pointerBox(Side, Side, pointer);
            FixedInputs dialInputs(heading, render::TCompassType::ctRotateDial);
            FixedInputs pointerInputs(heading, render::TCompassType::ctRotatePointer);
            render::CompassPaint(dialBox, dialInputs);
            render::CompassPaint(pointerBox, pointerInputs);
            all.push_back({dial.Lines, pointer.Polygons});
        }
        return all;
    }();
    return shapes;
}

void Ticks(QtCanvas &canvas, int heading)
{
    canvas.SetPenWidth(2);
    canvas.SetPenColor(render::clWhite);
    for (const auto &[from, to] : ShapesByHeading()[heading].Ticks) {
        canvas.MoveTo(from.X, from.Y);
        canvas.LineTo(to.X, to.Y);
    }
}

void Pointer(QtCanvas &canvas, int heading)
{
    canvas.SetPenWidth(2);
    canvas.SetPenColor(render::clBlack);
    const auto &pointer = ShapesByHeading()[heading].Pointer;
    canvas.SetBrushColor(render::clRed);
    canvas.Polygon(pointer[0]);
    canvas.SetBrushColor(render::clBlack);
    canvas.Polygon(pointer[1]);
}

void SurfacePart(benchmark::State &state, void (*draw)(QtCanvas &, int), bool antialiased)
{
    ShapesByHeading();
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(QColor(0x80, 0x80, 0x80));
    QtCanvas canvas(96);
    canvas.SetAntialiased(antialiased);
    int heading = 0;
    for (auto _ : state) {
        QPainter p(&image);
        canvas.Begin(p);
        heading = (heading + 7) % 360;
        draw(canvas, heading);
        canvas.End();
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The twelve labels alone: the surface's way, and a turned QPainter's.
const char *const Labels[] = {" N ", " E ", " S ", " W ", " 30 ", " 60 ", " 120 ", " 150 ", " 210 ", " 240 ", " 300 ", " 330 "};

void TurnedTextOnSurface(benchmark::State &state)
{
    QImage image(Side, Side, QImage::Format_RGB32);
    QtCanvas canvas(96);
    int heading = 0;
    for (auto _ : state) {
        QPainter p(&image);
        canvas.Begin(p);
        canvas.SetFontName("Arial");
        canvas.SetFontSize(12);
        canvas.SetFontColor(render::clWhite);
        canvas.SetBrushColor(render::clGray);
        render::LOGFONT record;
        canvas.GetObject(canvas.FontHandle(), sizeof record, &record);
        heading = (heading + 7) % 360;
        for (int i = 0; i < 12; ++i) {
            record.lfEscapement = 300 * i + 10 * heading;
            canvas.SetFontHandle(canvas.CreateFontIndirect(record));
            canvas.TextOut(216 + i, 216 - i, Labels[i]);
        }
        canvas.End();
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void TurnedTextDirect(benchmark::State &state)
{
    QImage image(Side, Side, QImage::Format_RGB32);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    int heading = 0;
    for (auto _ : state) {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::white);
        p.setBackground(QColor(0x80, 0x80, 0x80));
        p.setBackgroundMode(Qt::OpaqueMode);
        heading = (heading + 7) % 360;
        for (int i = 0; i < 12; ++i) {
            p.save();
            p.translate(216 + i, 216 - i);
            p.rotate(-(30 * i + heading));
            p.drawText(0, 14, QString::fromLatin1(Labels[i]));
            p.restore();
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

int main(int argc, char **argv)
{
    constexpr auto RotateDial = render::TCompassType::ctRotateDial;
    constexpr auto RotatePointer = render::TCompassType::ctRotatePointer;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    const Pass pass = render::CompassPaint;
    benchmark::RegisterBenchmark("PaintPass/Qt/RotateDial", QtPass, pass, RotateDial, false);
    benchmark::RegisterBenchmark("PaintPass/Qt/RotatePointer", QtPass, pass, RotatePointer, false);
    benchmark::RegisterBenchmark("PaintPass/Qt/RotateDial/Antialiased", QtPass, pass, RotateDial, true);
    benchmark::RegisterBenchmark("PaintPass/Qt/RotatePointer/Antialiased", QtPass, pass, RotatePointer, true);
    benchmark::RegisterBenchmark("PaintPass/Recording", RecordingPass, pass);
    benchmark::RegisterBenchmark("PaintPass/Blank", BlankPass, pass);
#if defined(COMPASS_BENCH_PORTABLE)
    const Pass portable = render::portable::CompassPaint;
    benchmark::RegisterBenchmark("PaintPass/Qt/RotateDial/Portable", QtPass, portable, RotateDial, false);
    benchmark::RegisterBenchmark("PaintPass/Qt/RotatePointer/Portable", QtPass, portable, RotatePointer, false);
    benchmark::RegisterBenchmark("PaintPass/Recording/Portable", RecordingPass, portable);
    benchmark::RegisterBenchmark("PaintPass/Blank/Portable", BlankPass, portable);
#endif
    benchmark::RegisterBenchmark("Fill433", Fill);
    benchmark::RegisterBenchmark("Shape/Face", SurfacePart, Face, false);
    benchmark::RegisterBenchmark("Shape/Ring", SurfacePart, Ring, false);
    benchmark::RegisterBenchmark("Shape/Ticks", SurfacePart, Ticks, false);
    benchmark::RegisterBenchmark("Shape/Pointer", SurfacePart, Pointer, false);
    benchmark::RegisterBenchmark("Shape/Ring/Antialiased", SurfacePart, Ring, true);
    benchmark::RegisterBenchmark("Shape/Ticks/Antialiased", SurfacePart, Ticks, true);
    benchmark::RegisterBenchmark("Shape/Pointer/Antialiased", SurfacePart, Pointer, true);
    benchmark::RegisterBenchmark("TurnedText/Surface", TurnedTextOnSurface);
    benchmark::RegisterBenchmark("TurnedText/QPainterRotated", TurnedTextDirect);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
