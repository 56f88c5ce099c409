// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "QtTextMetrics.h"

#include <cstring>

// Answers each text measure from one canvas, whose current font is state the calls share: Face()
// first selects the font asked for, then the canvas or the face is read.
int QtTextMetrics::TextWidth(const render::LOGFONT &font, std::string_view text)
{
    Face(font);
    return m_canvas.TextWidth(text);
}

int QtTextMetrics::TextHeight(const render::LOGFONT &font, std::string_view text)
{
    Face(font);
    return m_canvas.TextHeight(text);
}

int QtTextMetrics::Ascent(const render::LOGFONT &font)
{
    return Face(font).Ascent;
}

double QtTextMetrics::EmPixels(const render::LOGFONT &font)
{
    return Face(font).Raw.pixelSize();
}

const QtFace &QtTextMetrics::Face(const render::LOGFONT &font)
{
    const render::Font &current = m_canvas.FontHandle();
    // Compared byte for byte, so repeated measures in one font reuse it.
    if (std::memcmp(&current.Record(), &font, sizeof font) != 0)
        m_canvas.SetFontHandle(m_canvas.CreateFontIndirect(font));
    // Fetched anew, as `current` may refer to the font just replaced.
    return static_cast<const QtFont &>(m_canvas.FontHandle()).Face();
}
