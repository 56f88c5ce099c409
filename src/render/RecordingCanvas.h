// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "Canvas.h"

#include <optional>
#include <ostream>

namespace render {

// Writes every call made on a canvas to a stream, one a line, and passes it
// on to the canvas it wraps. Drawing lines read:
//   PenWidth N · PenColor BBGGRR · BrushColor BBGGRR · Rectangle x1 y1 x2 y2
//   Ellipse x1 y1 x2 y2 · MoveTo x y · LineTo x y · Polygon x1 y1 x2 y2 ...
//   TextOut X Y E W H "text"   (E the font's escapement, W H the measure used)
// Other calls get lines of their own. With a fixed text size, every text
// measures that size instead of what the wrapped canvas says.
class RecordingCanvas : public Canvas {
public:
    struct TextSize {
        int Width;
        int Height;
    };

    RecordingCanvas(Canvas &inner, std::ostream &out, std::optional<TextSize> fixed = {})
        : m_inner(inner), m_out(out), m_fixed(fixed) {}

    void SetPenWidth(int width) override;
    int PenWidth() const override { return m_inner.PenWidth(); }
    void SetPenColor(TColor color) override;
    TColor PenColor() const override { return m_inner.PenColor(); }

    void SetBrushColor(TColor color) override;
    TColor BrushColor() const override { return m_inner.BrushColor(); }
    void SetBrushStyle(TBrushStyle style) override;
    TBrushStyle BrushStyle() const override { return m_inner.BrushStyle(); }

    void SetFontName(std::string_view name) override;
    void SetFontSize(int points) override;
    void SetFontColor(TColor color) override;
    TColor FontColor() const override { return m_inner.FontColor(); }
    const Font &FontHandle() override { return m_inner.FontHandle(); }
    void SetFontHandle(std::unique_ptr<Font> font) override;

    int GetObject(const Font &font, int size, LOGFONT *out) override;
    std::unique_ptr<Font> CreateFontIndirect(const LOGFONT &record) override;

    void Rectangle(const TRect &rect) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polygon(std::span<const TPoint> points) override;

    int TextWidth(std::string_view text) override;
    int TextHeight(std::string_view text) override;
    void TextOut(int x, int y, std::string_view text) override;

private:
    Canvas &m_inner;
    std::ostream &m_out;
    std::optional<TextSize> m_fixed;
    int m_lastWidth = 0;  // the measure the current label used
    int m_lastHeight = 0;
};

} // namespace render
