// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "CanvasBase.h"

#include <string>

namespace render {

// What the SVG surface asks of a font engine, having none of its own: the
// measures of text in a font record, taken as if unturned, and where to set
// its baseline. Given the measures the raster surface takes, the pass puts
// every label where it puts it there.
class SvgTextMetrics {
public:
    virtual ~SvgTextMetrics() = default;
    // As Canvas::TextWidth and TextHeight, in pixels.
    virtual int TextWidth(const LOGFONT &font, std::string_view text) = 0;
    virtual int TextHeight(const LOGFONT &font, std::string_view text) = 0;
    // From the top of the text's cell down to its baseline, in pixels.
    virtual int Ascent(const LOGFONT &font) = 0;
    // The em height in pixels that the font is made at (a record may give
    // its cell height instead, or none).
    virtual double EmPixels(const LOGFONT &font) = 0;
};

// The compass's vector surface: each drawing call becomes one SVG 1.1
// element on a line of its own, in call order, with the pen and brush of
// the moment written on it.
//
// Coordinates are the pass's own, points on the lines between pixels as on
// the Qt surface: a box (x1, y1, x2, y2) covers the pixels x1 to x2 - 1, a
// pen of width w (1 at least) is centred on the outline, lines have flat
// ends, polygons round joins and the odd-even fill, rectangles square
// corners. A text is a group turned about the cell's top-left corner,
// holding the cell filled with the brush when it is solid and a <text> set
// at the metrics' ascent, in the font record's face, size, weight and style,
// its spaces kept.
class SvgCanvas : public CanvasBase {
public:
    explicit SvgCanvas(SvgTextMetrics &metrics, int pixelsPerInch = 96);

    // The elements drawn since the last Clear(), each ended by a line feed.
    const std::string &Elements() const { return m_elements; }
    void Clear() { m_elements.clear(); }

    // A standalone SVG document of `width` x `height` pixels holding the
    // elements, with a title and a description where they are given.
    std::string Document(int width, int height, std::string_view title = {}, std::string_view description = {}) const;

    void Rectangle(const TRect &rect) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Polygon(std::span<const TPoint> points) override;
    int TextWidth(std::string_view text) override;
    int TextHeight(std::string_view text) override;

protected:
    void DrawLine(TPoint from, TPoint to) override;
    void DrawText(int x, int y, std::string_view text, const Font &font) override;

private:
    // The pen's width as the outline is drawn: 1 for anything less.
    int StrokeWidth() const;

    SvgTextMetrics &m_metrics;
    std::string m_elements;
};

} // namespace render
