// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "CanvasBase.h"

#include "IntegerScale.h"

#include <algorithm>
#include <cstring>

namespace render {

CanvasBase::CanvasBase(int pixelsPerInch) : m_pixelsPerInch(pixelsPerInch) {}

void CanvasBase::AssignFont(const FontAttributes &font)
{
    m_font = font;
    m_fontObject.reset();
}

void CanvasBase::SetFontName(std::string_view name)
{
    m_font.Name = std::string(name);
    m_fontObject.reset();
}

void CanvasBase::SetFontSize(int points)
{
    // Sizes past what a font can be give the largest font of their sign.
    m_font.Height = ClampFontPixels(-static_cast<long long>(IntegerScale::MulDiv(points, m_pixelsPerInch, 72)));
    m_fontObject.reset();
}

const Font &CanvasBase::FontHandle()
{
    if (!m_fontObject)
        m_fontObject = CreateFontIndirect(RecordForAttributes());
    return *m_fontObject;
}

void CanvasBase::SetFontHandle(std::unique_ptr<Font> font)
{
    if (!font)
        return;
    // The canvas font takes the handed font's attributes and keeps its colour.
    const LOGFONT &r = font->Record();
    m_font.Name.assign(r.lfFaceName, strnlen(r.lfFaceName, sizeof r.lfFaceName));
    m_font.Height = ClampFontPixels(r.lfHeight);
    m_font.Bold = r.lfWeight >= FW_BOLD;
    m_font.Italic = r.lfItalic != 0;
    m_font.Underline = r.lfUnderline != 0;
    m_font.StrikeOut = r.lfStrikeOut != 0;
    m_fontObject = std::move(font); // the previous object is deleted here
}

int CanvasBase::GetObject(const Font &font, int size, LOGFONT *out)
{
    if (!out || size < static_cast<int>(sizeof(LOGFONT)))
        return 0;
    *out = font.Record();
    return sizeof(LOGFONT);
}

std::unique_ptr<Font> CanvasBase::CreateFontIndirect(const LOGFONT &record)
{
    // A font is made from a record within what a font can be: its face name
    // ended, sizes and weight in their ranges. The turn is kept as given,
    // since the surfaces take it modulo 3600.
    LOGFONT r = record;
    r.lfFaceName[sizeof r.lfFaceName - 1] = '\0';
    r.lfHeight = ClampFontPixels(r.lfHeight);
    r.lfWidth = ClampFontPixels(r.lfWidth);
    r.lfWeight = std::clamp<std::int32_t>(r.lfWeight, 0, FW_MAX);
    return MakeFont(r);
}

std::unique_ptr<Font> CanvasBase::MakeFont(const LOGFONT &record)
{
    return std::make_unique<Font>(record);
}

void CanvasBase::LineTo(int x, int y)
{
    DrawLine(m_penPos, {x, y});
    m_penPos = {x, y};
}

void CanvasBase::TextOut(int x, int y, std::string_view text)
{
    DrawText(x, y, text, FontHandle());
    m_penPos = {x + TextWidth(text), y};
}

LOGFONT CanvasBase::RecordForAttributes() const
{
    LOGFONT r;
    r.lfHeight = m_font.Height;
    r.lfWeight = m_font.Bold ? FW_BOLD : FW_NORMAL;
    r.lfItalic = m_font.Italic;
    r.lfUnderline = m_font.Underline;
    r.lfStrikeOut = m_font.StrikeOut;
    r.lfCharSet = DEFAULT_CHARSET;
    const std::size_t n = std::min(m_font.Name.size(), sizeof r.lfFaceName - 1);
    std::memcpy(r.lfFaceName, m_font.Name.data(), n);
    return r;
}

} // namespace render
