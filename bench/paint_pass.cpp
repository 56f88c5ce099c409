// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Costs of one paint pass of the compass, on the Qt surface as the window
// uses it and on the recorder, and of the floor beneath them.
#include "BlankCanvas.h"
#include "CompassPaint.h"
#include "ImageBox.h"
#include "RecordingCanvas.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>

namespace {

constexpr int Side = 433;

// A heading that moves on by a few degrees on every read of the type, so
// that no two passes in a row draw the same picture.
class MovingInputs : public render::CompassInputs {
public:
    explicit MovingInputs(int type) : m_type(type) {}
    std::int32_t Heading() override { return m_heading; }
    int CompassType() override
    {
        m_heading = (m_heading + 7) % 360;
        return m_type;
    }

private:
    int m_type;
    std::int32_t m_heading = 0;
};

void QtPass(benchmark::State &state, int type, bool antialiased)
{
    ImageBox box(Side, Side);
    box.Surface().SetAntialiased(antialiased);
    MovingInputs inputs(type);
    for (auto _ : state) {
        box.Paint(inputs);
        benchmark::DoNotOptimize(box.Image().constBits());
    }
}

class RecordedBox : public render::PaintTarget {
public:
    RecordedBox() : m_blank(20, 18), m_recorder(m_blank, m_trace) {}
    int Width() const override { return Side; }
    int Height() const override { return Side; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    render::Canvas &GetCanvas() override { return m_recorder; }
    std::ostringstream &Trace() { return m_trace; }

private:
    std::ostringstream m_trace;
    render::BlankCanvas m_blank;
    render::RecordingCanvas m_recorder;
};

void RecordingPass(benchmark::State &state)
{
    RecordedBox box;
    MovingInputs inputs(0);
    for (auto _ : state) {
        box.Trace().str({});
        render::CompassPaint(box, inputs);
        benchmark::DoNotOptimize(box.Trace().tellp());
    }
}

// The pass's own arithmetic, on a canvas that keeps state and draws nothing.
void BlankPass(benchmark::State &state)
{
    class Box : public render::PaintTarget {
    public:
        int Width() const override { return Side; }
        int Height() const override { return Side; }
        void SetWidth(int) override {}
        void SetHeight(int) override {}
        render::Canvas &GetCanvas() override { return m_blank; }

    private:
        render::BlankCanvas m_blank{20, 18};
    } box;
    MovingInputs inputs(0);
    for (auto _ : state)
        render::CompassPaint(box, inputs);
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

void Ticks(QtCanvas &canvas, int heading)
{
    canvas.SetPenWidth(2);
    canvas.SetPenColor(render::clWhite);
    const double c = Side / 2;
    const double r = Side / 2 - 30;
    for (int i = 0; i < 72; ++i) {
        const double t = (heading + 5 * i) * M_PI / 180;
        const double inner = (i % 2 ? 0.95 : 0.9) * r;
        canvas.MoveTo(static_cast<int>(c + inner * std::sin(t)), static_cast<int>(c + inner * std::cos(t)));
        canvas.LineTo(static_cast<int>(c + r * std::sin(t)), static_cast<int>(c + r * std::cos(t)));
    }
}

void Pointer(QtCanvas &canvas, int heading)
{
    canvas.SetPenWidth(2);
    canvas.SetPenColor(render::clBlack);
    const double c = Side / 2;
    const double r = Side / 2 - 30;
    const double a = heading * M_PI / 180 - M_PI / 2;
    const render::TPoint b1{static_cast<int>(c - 10 * std::sin(a)), static_cast<int>(c + 10 * std::cos(a))};
    const render::TPoint b2{static_cast<int>(c + 10 * std::sin(a)), static_cast<int>(c - 10 * std::cos(a))};
    const render::TPoint red[] = {{static_cast<int>(c + r * std::cos(a)), static_cast<int>(c + r * std::sin(a))}, b1, b2};
    const render::TPoint black[] = {{static_cast<int>(c - r * std::cos(a)), static_cast<int>(c - r * std::sin(a))}, b1, b2};
    canvas.SetBrushColor(render::clRed);
    canvas.Polygon(red);
    canvas.SetBrushColor(render::clBlack);
    canvas.Polygon(black);
}

void SurfacePart(benchmark::State &state, void (*draw)(QtCanvas &, int), bool antialiased)
{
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
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    benchmark::RegisterBenchmark("PaintPass/Qt/RotateDial", QtPass, 0, false);
    benchmark::RegisterBenchmark("PaintPass/Qt/RotatePointer", QtPass, 1, false);
    benchmark::RegisterBenchmark("PaintPass/Qt/RotateDial/Antialiased", QtPass, 0, true);
    benchmark::RegisterBenchmark("PaintPass/Qt/RotatePointer/Antialiased", QtPass, 1, true);
    benchmark::RegisterBenchmark("PaintPass/Recording", RecordingPass);
    benchmark::RegisterBenchmark("PaintPass/Blank", BlankPass);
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
