// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "CompassPaint.h"

#include "Extended.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace render {
inline namespace COMPASS_EXTENDED {

namespace {

// The ten-degree step between ticks, held as the double nearest pi/18.
const double TickStep = static_cast<double>(Pi / 18);

struct Tick {
    TPoint From; // on the inner radius
    TPoint To;   // on the compass radius
};
using TickRing = std::array<Tick, 36>;

// 36 ticks from `first`, every TickStep, from the inner radius out to the
// compass radius. The running angle is accumulated, not recomputed, so its
// rounding is part of where each tick lands.
TickRing TickEnds(TPoint c, double radius, double inner, double first)
{
    TickRing ring;
    double t = first;
    for (Tick &tick : ring) {
        const SinCos u = SinCosOf(t);
        tick.From = {TruncatedSum(c.X, inner, u.Sin), TruncatedSum(c.Y, inner, u.Cos)};
        tick.To = {TruncatedSum(c.X, radius, u.Sin), TruncatedSum(c.Y, radius, u.Cos)};
        t = StoredSum(t, TickStep);
    }
    return ring;
}

// The last four rings' ends, by everything that decides them, the one used
// last first: a dial that stands still draws the same two rings on every
// paint, and a paint at a new heading leaves them in place. It decides
// nothing but speed.
const TickRing &KeptTickEnds(TPoint c, double radius, double inner, double first)
{
    struct Kept {
        std::array<std::uint64_t, 4> Key;
        TickRing Ends;
    };
    constinit thread_local std::array<Kept, 4> kept{};
    constinit thread_local int count = 0;
    const std::array<std::uint64_t, 4> key{std::uint64_t(std::uint32_t(c.X)) << 32 | std::uint32_t(c.Y),
                                           std::bit_cast<std::uint64_t>(radius),
                                           std::bit_cast<std::uint64_t>(inner),
                                           std::bit_cast<std::uint64_t>(first)};
    auto at = std::find_if(kept.begin(), kept.begin() + count, [&key](const Kept &k) { return k.Key == key; });
    if (at == kept.begin() + count) {
        count = std::min(count + 1, int(kept.size()));
        at = kept.begin() + count - 1;
        *at = {key, TickEnds(c, radius, inner, first)};
    }
    std::rotate(kept.begin(), at, at + 1);
    return kept.front().Ends;
}

void DrawTicks(Canvas &canvas, TPoint c, double radius, double inner, double first)
{
    for (const Tick &tick : KeptTickEnds(c, radius, inner, first)) {
        canvas.MoveTo(tick.From.X, tick.From.Y);
        canvas.LineTo(tick.To.X, tick.To.Y);
    }
}

} // namespace

void CompassPaint(PaintTarget &box, CompassInputs &inputs)
{
    const TCompassType type = inputs.CompassType();
    const double offset = type == TCompassType::ctRotateDial ? static_cast<double>(inputs.Heading() * PiOver180) : 0.0;

    if (box.Height() > box.Width())
        box.SetHeight(box.Width());
    else
        box.SetWidth(box.Height());
    const int w = box.Width();
    Canvas &canvas = box.GetCanvas();

    // Face, then the ring; the ring's inside is filled with the face's gray.
    canvas.SetPenWidth(4);
    canvas.SetPenColor(OutlineColor);
    canvas.SetBrushColor(FaceColor);
    canvas.SetBrushStyle(TBrushStyle::bsSolid);
    canvas.Rectangle(box.ClientRect());
    canvas.SetPenColor(DialColor);
    canvas.SetPenWidth(2);
    canvas.Ellipse(30, 30, w - 30, w - 30);

    TPaintContext context{box, {}, {w / 2, w / 2}, static_cast<double>(w / 2 - 30)};
    const double r = context.Radius;

    DrawTicks(canvas, context.Center, r, static_cast<double>(0.9_ext * r), offset);
    DrawTicks(canvas, context.Center, r, static_cast<double>(0.95_ext * r),
              static_cast<double>(TickStep / 2.0_ext + offset));

    canvas.SetFontName("Arial");
    canvas.SetFontSize(12);
    canvas.SetFontColor(DialColor);
    canvas.GetObject(canvas.FontHandle(), sizeof(LOGFONT), &context.LogFont);

    canvas.SetPenColor(OutlineColor);
    canvas.SetBrushColor(FaceColor); // the labels' cell background
    const double b = static_cast<double>(0.8_ext * r);

    DrawLabel(context, " N ", b, static_cast<double>(Pi + offset));
    DrawLabel(context, " E ", b, static_cast<double>(HalfPi + offset));
    DrawLabel(context, " S ", b, offset);
    DrawLabel(context, " W ", b, static_cast<double>(ThreeHalfPi + offset));
    for (int k = 1; k <= 11; ++k) {
        if (k % 3 == 0)
            continue;
        const std::string text = ' ' + std::to_string(30 * k) + ' ';
        DrawLabel(context, text, b, static_cast<double>((6 - k) * Pi / 6 + offset));
    }

    // The fixed upward angle is the double nearest -pi/2, a hair above it.
    const double up = static_cast<double>(-HalfPi);
    DrawPointer(context, type == TCompassType::ctRotatePointer ? static_cast<double>(inputs.Heading() * PiOver180 - HalfPi) : up);
}

void DrawLabel(TPaintContext &context, std::string_view text, double radius, double angle)
{
    Canvas &canvas = context.PaintBox.GetCanvas();

    // Measured before the label's own font is made: in the previous label's
    // turned font, which measures as if unturned.
    const int w = canvas.TextWidth(text);
    const int h = canvas.TextHeight(text);

    // The cell's top-left corner, from the centre: half the width along the
    // tangent and (radius + half the height) outward.
    const Extended halfW = w / 2.0_ext;
    const Extended outward = h / 2.0_ext + radius;
    const double d = static_cast<double>(SquareRoot(halfW * halfW + outward * outward));
    const Extended x = halfW / d;
    const double c = static_cast<double>(angle + ArcTan2(x, SquareRoot(1.0_ext - x * x)));

    // The label circle is centred on the box's real halves, not on the
    // integer centre of the ticks and pointer.
    const SinCos u = SinCosOf(c);
    const int X = RoundHalfEven(context.PaintBox.Width() / 2.0_ext + d * u.Sin);
    const int Y = RoundHalfEven(context.PaintBox.Height() / 2.0_ext + d * u.Cos);

    // The angle plus a half turn, in tenths of a degree. Values of a whole
    // turn and more stay as they are (the surface takes them modulo 3600),
    // unless they leave the record's range, where reducing them keeps the
    // same direction.
    const Extended e = (angle / Pi + 1.0_ext) * 1800.0_ext;
    const Extended limit = 2147483647.0_ext;
    context.LogFont.lfEscapement = (e > -limit && e < limit)
        ? Truncate(e)
        : TruncateModulo(e, 3600);

    canvas.SetFontHandle(canvas.CreateFontIndirect(context.LogFont));
    canvas.TextOut(X, Y, text);
}

void DrawPointer(TPaintContext &context, double angle)
{
    Canvas &canvas = context.PaintBox.GetCanvas();
    const TColor pen = canvas.PenColor();
    const TColor brush = canvas.BrushColor();
    const TPoint c = context.Center;
    const double r = context.Radius;

    canvas.SetPenColor(OutlineColor);
    // The base runs 10 pixels either side of the centre, square to the pointer.
    const SinCos base = SinCosOf(angle + HalfPi);
    const double dx = static_cast<double>(10 * base.Cos);
    const double dy = static_cast<double>(10 * base.Sin);
    const TPoint b1{Truncate(c.X + static_cast<Extended>(dx)), Truncate(c.Y + static_cast<Extended>(dy))};
    const TPoint b2{Truncate(c.X - static_cast<Extended>(dx)), Truncate(c.Y - static_cast<Extended>(dy))};
    const SinCos u = SinCosOf(angle);

    canvas.SetBrushColor(PointerColor);
    const std::array red{TPoint{TruncatedSum(c.X, r, u.Cos), TruncatedSum(c.Y, r, u.Sin)}, b1, b2};
    canvas.Polygon(red);

    canvas.SetBrushColor(TailColor);
    const std::array black{TPoint{TruncatedSum(c.X, -r, u.Cos), TruncatedSum(c.Y, -r, u.Sin)}, b1, b2};
    canvas.Polygon(black);

    canvas.SetPenColor(pen);
    canvas.SetBrushColor(brush);
}

} // namespace COMPASS_EXTENDED
} // namespace render
