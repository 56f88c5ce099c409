// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "CompassType.h"
#include "LogFont.h"
#include "Types.h"

#include <memory>
#include <span>
#include <string_view>

// The drawing surface the compass is painted on: the operations the paint
// pass needs, and no more. The window hands the pass a Qt surface; tests and
// the trace hand it a recorder.
namespace render {

// A font object, made from a logical font record and able to give it back.
// Surfaces derive from it to keep what they need to draw with it.
class Font {
public:
    explicit Font(const LOGFONT &record) : m_record(record) { ++s_alive; }
    virtual ~Font() { --s_alive; }
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;

    const LOGFONT &Record() const { return m_record; }

    // Font objects alive in the process: the canvas font's own, plus any
    // made and not yet handed over.
    static int Alive() { return s_alive; }

private:
    LOGFONT m_record;
    static inline int s_alive = 0;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // Pen: width and colour of later outlines and lines; its style stays solid.
    virtual void SetPenWidth(int width) = 0;
    virtual int PenWidth() const = 0;
    virtual void SetPenColor(TColor color) = 0;
    virtual TColor PenColor() const = 0;

    // Brush: colour and style of later fills, and of text backgrounds.
    virtual void SetBrushColor(TColor color) = 0;
    virtual TColor BrushColor() const = 0;
    virtual void SetBrushStyle(TBrushStyle style) = 0;
    virtual TBrushStyle BrushStyle() const = 0;

    // Canvas font. The size is in points; the canvas keeps it as a
    // character height of size x pixels per inch / 72 pixels, to the
    // nearest, halves away from zero.
    virtual void SetFontName(std::string_view name) = 0;
    virtual void SetFontSize(int points) = 0;
    virtual void SetFontColor(TColor color) = 0;
    virtual TColor FontColor() const = 0;
    // The font object for the current attributes, made on demand.
    virtual const Font &FontHandle() = 0;
    // The font becomes the canvas font, which owns it from now on and lets
    // go of the one it held; the font colour stays.
    virtual void SetFontHandle(std::unique_ptr<Font> font) = 0;

    // Copies the font's record into `out` if `size` is large enough for it;
    // returns the number of bytes copied, 0 on failure.
    virtual int GetObject(const Font &font, int size, LOGFONT *out) = 0;
    // A new font built from the record; its escapement turns baseline and
    // glyphs together, and its orientation plays no part.
    virtual std::unique_ptr<Font> CreateFontIndirect(const LOGFONT &record) = 0;

    // Outlines with the pen and fills the inside with the brush.
    virtual void Rectangle(const TRect &rect) = 0;
    // The ellipse inscribed in the box (x1, y1)-(x2, y2).
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // Closed polygon through the points, the last joined back to the first.
    virtual void Polygon(std::span<const TPoint> points) = 0;

    // Advance width and line height of the text in the current font, as if
    // unturned whatever the font's escapement.
    virtual int TextWidth(std::string_view text) = 0;
    virtual int TextHeight(std::string_view text) = 0;
    // Writes the text with (x, y) the top-left corner of its cell in the
    // text's own frame. The cell is filled with the brush colour when the
    // brush is solid, and turned about (x, y) by the font's escapement,
    // counterclockwise on the screen; escapements are taken modulo 3600.
    // Leaves the drawing position at (x + TextWidth(text), y).
    virtual void TextOut(int x, int y, std::string_view text) = 0;
};

// What the pass paints: a box with a size that can be changed and a canvas.
// A real change of size brings another pass, as the platform would.
class PaintTarget {
public:
    virtual ~PaintTarget() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual Canvas &GetCanvas() = 0;
    TRect ClientRect() const { return {0, 0, Width(), Height()}; }
};

// The two inputs of a pass, read when the pass asks for them.
class CompassInputs {
public:
    virtual ~CompassInputs() = default;
    // The heading field's value, in whole degrees, used as it comes.
    virtual std::int32_t Heading() = 0;
    // The radio group's selection, any number it can hold.
    virtual TCompassType CompassType() = 0;
};

} // namespace render
