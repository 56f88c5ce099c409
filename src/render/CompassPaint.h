// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "Canvas.h"
#include "Extended.h"

#include <string_view>

// The compass paint pass: a gray square face with a black border, a white
// ring, 72 white tick marks, twelve labels written along the ring and a
// red-and-black pointer, all drawn anew on every paint.
//
// Two angle conventions, both in radians with screen y growing downwards:
//  - dial angle t: the point at radius r lies at (cx + r sin t, cy + r cos t),
//    so 0 points down (S), pi/2 right (E), pi up (N), 3pi/2 left (W);
//    the ticks and the labels use it;
//  - pointer angle a: the point lies at (cx + r cos a, cy + r sin a), so
//    -pi/2 points up and growing angles turn clockwise; only the pointer
//    uses it.
// The compass type only picks the dial offset added to every dial angle
// (the heading in rotate-dial mode, else 0) and the pointer angle (straight
// up in rotate-dial mode, the heading in rotate-pointer mode).
namespace render {

// The compass's colours, each named once: the pass draws with them, and the
// tests and the icon script read them from here (tests/support/design.py
// reads each as one line of this form).
inline constexpr TColor FaceColor = clGray;      // the face, and the labels' cells
inline constexpr TColor OutlineColor = clBlack;  // the face's border, the pointer's outline
inline constexpr TColor DialColor = clWhite;     // the ring, the ticks and the labels
inline constexpr TColor PointerColor = clRed;    // the triangle towards the heading
inline constexpr TColor TailColor = clBlack;     // the triangle behind the centre

// The state of one paint pass that its drawing steps share.
struct TPaintContext {
    PaintTarget &PaintBox; // the squared box and its canvas
    LOGFONT LogFont;       // the label font's record, its escapement per label
    TPoint Center;         // (W div 2, W div 2)
    double Radius;         // (W div 2) - 30, where the ticks end
};

// The pass and its steps, built with the arithmetic Extended.h chooses and
// named after it: render::native or render::portable.
inline namespace COMPASS_EXTENDED {

// One paint pass over the whole box: squares it, then draws the compass for
// the heading and compass type read from `inputs`. The heading is read once
// at most: before the drawing in rotate-dial mode, after the labels in
// rotate-pointer mode, and not at all when no type is selected.
void CompassPaint(PaintTarget &box, CompassInputs &inputs);

// Writes `text` with its cell centred on the circle of `radius` about the
// box's centre at dial `angle`, its baseline along the circle and its glyph
// tops outward.
void DrawLabel(TPaintContext &context, std::string_view text, double radius, double angle);

// Draws the pointer at pointer `angle`: a red triangle out to the radius, a
// black one behind it, on a 20-pixel base through the centre. Pen and brush
// colours are as they were when it returns.
void DrawPointer(TPaintContext &context, double angle);

// Paints as the platform does: a pass that changes the box's size brings one
// more. Calls onPass(width, height) before each pass; returns the count.
template <typename OnPass>
int PaintUntilSettled(PaintTarget &box, CompassInputs &inputs, OnPass onPass)
{
    int passes = 0;
    for (bool again = true; again && passes < 4; ++passes) {
        const int w = box.Width();
        const int h = box.Height();
        onPass(w, h);
        CompassPaint(box, inputs);
        again = box.Width() != w || box.Height() != h;
    }
    return passes;
}

inline int PaintUntilSettled(PaintTarget &box, CompassInputs &inputs)
{
    return PaintUntilSettled(box, inputs, [](int, int) {});
}

} // namespace COMPASS_EXTENDED
} // namespace render
