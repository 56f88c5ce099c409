// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "SvgCanvas.h"

#include "SvgXml.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace render {

namespace {

// 0xBBGGRR as #rrggbb.
std::string Hex(TColor color)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out = "#";
    // The shifts take red first, since it sits in the low byte: clRed, 0x0000FF, yields ff, 00, 00
    // and so "#ff0000". Bits above the low 24 are masked away.
    for (const int shift : {0, 8, 16}) {
        const unsigned byte = color >> shift & 0xFF;
        out += Digits[byte >> 4];
        out += Digits[byte & 15];
    }
    return out;
}

// The face name as a CSS string, so that no name is read as a list of
// families or a keyword: quotes and backslashes escaped, and the control
// characters, which XML cannot carry, as CSS hexadecimal escapes. Then the
// generic sans-serif family, which a reader that lacks the face takes, as
// fontconfig gives the Qt surface its default sans-serif face.
std::string FamilyOf(const LOGFONT &record)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out = "'";
    for (const char ch : std::string_view(record.lfFaceName, strnlen(record.lfFaceName, sizeof record.lfFaceName))) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            out += '\\';
            out += Digits[c >> 4];
            out += Digits[c & 15];
            out += ' ';
        } else {
            out += ch;
        }
    }
    return out + "', sans-serif";
}

// The weight the Qt surface asks for (0 is normal), to the nearest of the
// nine that SVG 1.1 knows.
int WeightOf(const LOGFONT &record)
{
    const int weight = record.lfWeight == 0 ? FW_NORMAL : std::clamp<int>(record.lfWeight, 1, FW_MAX);
    // Adding 50 before the whole division rounds to the nearest hundred, a half upwards: 649 gives
    // 600 and 650 gives 700. The clamp brings a weight of 40, which would round to 0, up to 100.
    return std::clamp((weight + 50) / 100 * 100, 100, 900);
}

void EndLine(std::string &out, svg::Element &element)
{
    element.Close();
    out += '\n';
}

} // namespace

SvgCanvas::SvgCanvas(SvgTextMetrics &metrics, int pixelsPerInch) : CanvasBase(pixelsPerInch), m_metrics(metrics) {}

std::string SvgCanvas::Document(int width, int height, std::string_view title, std::string_view description) const
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string view = "0 0 " + svg::Number(width) + ' ' + svg::Number(height);
    svg::Element(out, "svg")
        .Attribute("xmlns", "http://www.w3.org/2000/svg")
        .Attribute("version", "1.1")
        .Attribute("width", width)
        .Attribute("height", height)
        .Attribute("viewBox", view)
        .Open();
    out += '\n';
    for (const auto &[name, text] : {std::pair{"title", title}, std::pair{"desc", description}}) {
        if (text.empty())
            continue;
        svg::Element(out, name).Open();
        svg::AppendText(out, text);
        out += "</";
        out += name;
        out += ">\n";
    }
    out += m_elements;
    out += "</svg>\n";
    return out;
}

int SvgCanvas::StrokeWidth() const
{
    // SVG draws no outline at a stroke width of 0 and takes a negative one as an error.
    return std::max(1, PenWidth());
}

void SvgCanvas::Rectangle(const TRect &r)
{
    // The edges may come in either order: x and y take the lesser one, as SVG allows no negative
    // width or height.
    const double left = std::min(r.Left, r.Right);
    const double top = std::min(r.Top, r.Bottom);
    // Widened before the subtraction, since edges at opposite ends of the 32-bit range lie further
    // apart than an int can hold.
    const double width = std::abs(static_cast<double>(r.Right) - r.Left);
    const double height = std::abs(static_cast<double>(r.Bottom) - r.Top);
    const int pen = StrokeWidth();
    // This writes "<rect" into m_elements straight away, so nothing else may be appended there
    // until EndLine() has closed the element.
    svg::Element rect(m_elements, "rect");
    // With a pen 3 wide, edges of 10 and 10 across and 5 and 25 down give x 8.5, y 3.5, width 3
    // and height 23, filled with the pen's colour.
    if (width == 0 || height == 0) {
        // SVG draws no rectangle with an empty side, where the pen still
        // covers the band half its width round it.
        rect.Attribute("x", left - pen / 2.0)
            .Attribute("y", top - pen / 2.0)
            .Attribute("width", width + pen)
            .Attribute("height", height + pen)
            .Attribute("fill", Hex(PenColor()));
    } else {
        rect.Attribute("x", left)
            .Attribute("y", top)
            .Attribute("width", width)
            .Attribute("height", height)
            .Attribute("fill", BrushStyle() == TBrushStyle::bsSolid ? Hex(BrushColor()) : "none")
            .Attribute("stroke", Hex(PenColor()))
            .Attribute("stroke-width", pen);
    }
    EndLine(m_elements, rect);
}

void SvgCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    // Halving in double keeps a half pixel: x1 = 0 and x2 = 5 give 2.5 for both cx and rx.
    svg::Element ellipse(m_elements, "ellipse");
    ellipse.Attribute("cx", (static_cast<double>(x1) + x2) / 2)
        .Attribute("cy", (static_cast<double>(y1) + y2) / 2)
        .Attribute("rx", std::abs(static_cast<double>(x2) - x1) / 2)
        .Attribute("ry", std::abs(static_cast<double>(y2) - y1) / 2)
        .Attribute("fill", BrushStyle() == TBrushStyle::bsSolid ? Hex(BrushColor()) : "none")
        .Attribute("stroke", Hex(PenColor()))
        .Attribute("stroke-width", StrokeWidth());
    EndLine(m_elements, ellipse);
}

void SvgCanvas::DrawLine(TPoint from, TPoint to)
{
    svg::Element line(m_elements, "line");
    line.Attribute("x1", from.X)
        .Attribute("y1", from.Y)
        .Attribute("x2", to.X)
        .Attribute("y2", to.Y)
        .Attribute("stroke", Hex(PenColor()))
        .Attribute("stroke-width", StrokeWidth());
    EndLine(m_elements, line);
}

void SvgCanvas::Polygon(std::span<const TPoint> points)
{
    std::string list;
    for (const TPoint &p : points) {
        if (!list.empty())
            list += ' ';
        // The points (0, 0), (10, 0) and (5, 8) become "0,0 10,0 5,8"; SVG joins the last to the
        // first itself. An empty span leaves an empty list, for which SVG draws nothing.
        list += svg::Number(p.X) + ',' + svg::Number(p.Y);
    }
    svg::Element polygon(m_elements, "polygon");
    polygon.Attribute("points", list)
        .Attribute("fill", BrushStyle() == TBrushStyle::bsSolid ? Hex(BrushColor()) : "none")
        .Attribute("fill-rule", "evenodd")
        .Attribute("stroke", Hex(PenColor()))
        .Attribute("stroke-width", StrokeWidth())
        .Attribute("stroke-linejoin", "round");
    EndLine(m_elements, polygon);
}

int SvgCanvas::TextWidth(std::string_view text)
{
    return m_metrics.TextWidth(FontHandle().Record(), text);
}

int SvgCanvas::TextHeight(std::string_view text)
{
    return m_metrics.TextHeight(FontHandle().Record(), text);
}

void SvgCanvas::DrawText(int x, int y, std::string_view text, const Font &font)
{
    const LOGFONT &r = font.Record();
    svg::Element group(m_elements, "g");
    // Tenths of a degree counterclockwise on the screen, where SVG's angles
    // turn clockwise, y growing downwards. The remainder drops whole turns.
    if (const int tenths = r.lfEscapement % 3600; tenths != 0)
        group.Attribute("transform", "rotate(" + svg::Number(-tenths / 10.0) + ' ' + svg::Number(x) + ' ' +
                                         svg::Number(y) + ')');
    group.Open();

    if (BrushStyle() == TBrushStyle::bsSolid) {
        svg::Element cell(m_elements, "rect");
        cell.Attribute("x", x)
            .Attribute("y", y)
            .Attribute("width", m_metrics.TextWidth(r, text))
            .Attribute("height", m_metrics.TextHeight(r, text))
            .Attribute("fill", Hex(BrushColor()))
            .Close();
    }

    // The spaces that pad the label are kept, on the text itself: Chromium
    // takes xml:space from no ancestor.
    svg::Element glyphs(m_elements, "text");
    glyphs.Attribute("xml:space", "preserve")
        .Attribute("x", x)
        .Attribute("y", static_cast<double>(y) + m_metrics.Ascent(r))
        .Attribute("font-family", FamilyOf(r));
    if (const double em = m_metrics.EmPixels(r); em > 0)
        glyphs.Attribute("font-size", em);
    glyphs.Attribute("font-weight", WeightOf(r));
    if (r.lfItalic)
        glyphs.Attribute("font-style", "italic");
    if (r.lfUnderline || r.lfStrikeOut)
        glyphs.Attribute("text-decoration", r.lfUnderline && r.lfStrikeOut ? "underline line-through"
                                            : r.lfUnderline               ? "underline"
                                                                          : "line-through");
    glyphs.Attribute("fill", Hex(FontColor())).Open();
    svg::AppendText(m_elements, text);
    m_elements += "</text></g>\n";
}

} // namespace render
