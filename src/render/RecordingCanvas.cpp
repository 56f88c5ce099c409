// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "RecordingCanvas.h"

#include <cstring>
#include <iomanip>

namespace render {

namespace {

// Wraps a colour so that the stream operator below is chosen for it rather than the one for plain
// numbers.
struct Hex {
    TColor color;
};

std::ostream &operator<<(std::ostream &out, Hex c)
{
    // The hex, uppercase and fill settings stay on a stream once set, so they are saved here and
    // put back below; otherwise the coordinates logged next would come out in hexadecimal. The
    // width needs no such care, as it lapses after one insertion.
    const auto flags = out.flags();
    const auto fill = out.fill();
    // Only the low 24 bits are logged, padded to six digits: 255 gives 0000FF, and colours
    // differing only above bit 23 read alike.
    out << std::uppercase << std::hex << std::setw(6) << std::setfill('0') << (c.color & 0xFFFFFF);
    out.flags(flags);
    out.fill(fill);
    return out;
}

// Holds a view, not a copy, so the text must outlive the output expression.
struct Quoted {
    std::string_view text;
};

std::ostream &operator<<(std::ostream &out, Quoted q)
{
    return out << '"' << q.text << '"';
}

// The length is bounded by the array because a name that fills it has no terminator. The view
// points into r, which must outlive it.
std::string_view FaceName(const LOGFONT &r)
{
    return {r.lfFaceName, strnlen(r.lfFaceName, sizeof r.lfFaceName)};
}

} // namespace

void RecordingCanvas::SetPenWidth(int width)
{
    m_out << "PenWidth " << width << '\n';
    m_inner.SetPenWidth(width);
}

void RecordingCanvas::SetPenColor(TColor color)
{
    m_out << "PenColor " << Hex{color} << '\n';
    m_inner.SetPenColor(color);
}

void RecordingCanvas::SetBrushColor(TColor color)
{
    m_out << "BrushColor " << Hex{color} << '\n';
    m_inner.SetBrushColor(color);
}

void RecordingCanvas::SetBrushStyle(TBrushStyle style)
{
    m_out << "BrushStyle " << (style == TBrushStyle::bsSolid ? "bsSolid" : "bsClear") << '\n';
    m_inner.SetBrushStyle(style);
}

void RecordingCanvas::SetFontName(std::string_view name)
{
    m_out << "FontName " << Quoted{name} << '\n';
    m_inner.SetFontName(name);
}

void RecordingCanvas::SetFontSize(int points)
{
    m_out << "FontSize " << points << '\n';
    m_inner.SetFontSize(points);
}

void RecordingCanvas::SetFontColor(TColor color)
{
    m_out << "FontColor " << Hex{color} << '\n';
    m_inner.SetFontColor(color);
}

void RecordingCanvas::SetFontHandle(std::unique_ptr<Font> font)
{
    // Has to come before the move below, which leaves font empty. A null font is logged as 0.
    m_out << "FontHandle " << (font ? font->Record().lfEscapement : 0) << '\n';
    m_inner.SetFontHandle(std::move(font));
}

int RecordingCanvas::GetObject(const Font &font, int size, LOGFONT *out)
{
    // Asked before anything is logged, since the line includes the result and the fields it fills
    // in.
    const int n = m_inner.GetObject(font, size, out);
    m_out << "GetObject " << size << ' ' << n;
    // The record is read only after a positive result; otherwise the line ends at the count.
    if (n > 0)
        m_out << ' ' << out->lfHeight << ' ' << out->lfEscapement << ' ' << out->lfOrientation
              << ' ' << out->lfWeight << ' ' << Quoted{FaceName(*out)};
    m_out << '\n';
    return n;
}

std::unique_ptr<Font> RecordingCanvas::CreateFontIndirect(const LOGFONT &record)
{
    m_out << "CreateFontIndirect " << record.lfHeight << ' ' << record.lfEscapement << ' '
          << Quoted{FaceName(record)} << '\n';
    return m_inner.CreateFontIndirect(record);
}

void RecordingCanvas::Rectangle(const TRect &r)
{
    m_out << "Rectangle " << r.Left << ' ' << r.Top << ' ' << r.Right << ' ' << r.Bottom << '\n';
    m_inner.Rectangle(r);
}

void RecordingCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    m_out << "Ellipse " << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << '\n';
    m_inner.Ellipse(x1, y1, x2, y2);
}

void RecordingCanvas::MoveTo(int x, int y)
{
    m_out << "MoveTo " << x << ' ' << y << '\n';
    m_inner.MoveTo(x, y);
}

void RecordingCanvas::LineTo(int x, int y)
{
    m_out << "LineTo " << x << ' ' << y << '\n';
    m_inner.LineTo(x, y);
}

void RecordingCanvas::Polygon(std::span<const TPoint> points)
{
    // All points go on one line as x y pairs; an empty span leaves the bare word.
    m_out << "Polygon";
    for (const TPoint &p : points)
        m_out << ' ' << p.X << ' ' << p.Y;
    m_out << '\n';
    m_inner.Polygon(points);
}

int RecordingCanvas::TextWidth(std::string_view text)
{
    // With m_fixed set, its width is the answer for every text and the inner canvas is not asked.
    // The value is kept for TextOut to log.
    m_lastWidth = m_fixed ? m_fixed->Width : m_inner.TextWidth(text);
    m_out << "TextWidth " << Quoted{text} << ' ' << m_lastWidth << '\n';
    return m_lastWidth;
}

int RecordingCanvas::TextHeight(std::string_view text)
{
    m_lastHeight = m_fixed ? m_fixed->Height : m_inner.TextHeight(text);
    m_out << "TextHeight " << Quoted{text} << ' ' << m_lastHeight << '\n';
    return m_lastHeight;
}

void RecordingCanvas::TextOut(int x, int y, std::string_view text)
{
    // The width and height are those of the latest TextWidth and TextHeight calls, whatever text
    // those measured, so the order of measuring and drawing shows in the log. The escapement comes
    // from the font the inner canvas holds now.
    m_out << "TextOut " << x << ' ' << y << ' ' << m_inner.FontHandle().Record().lfEscapement << ' '
          << m_lastWidth << ' ' << m_lastHeight << ' ' << Quoted{text} << '\n';
    m_inner.TextOut(x, y, text);
}

} // namespace render
