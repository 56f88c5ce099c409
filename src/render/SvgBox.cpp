// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "SvgBox.h"

#include "CompassPaint.h"

#include <algorithm>

namespace render {

SvgBox::SvgBox(int width, int height, SvgTextMetrics &metrics, int pixelsPerInch)
    : m_width(std::max(0, width)), m_height(std::max(0, height)), m_canvas(metrics, pixelsPerInch)
{
}

void SvgBox::SetWidth(int width)
{
    m_width = std::max(0, width);
}

void SvgBox::SetHeight(int height)
{
    m_height = std::max(0, height);
}

int SvgBox::Paint(std::int32_t heading, int compassType, const std::function<void(int, int)> &onPass)
{
    m_heading = heading;
    m_compassType = compassType;
    return PaintUntilSettled(*this, *this, [&](int width, int height) {
        // Each pass draws the whole box anew, as on the screen.
        m_canvas.Clear();
        m_canvas.AssignFont(m_font);
        if (onPass)
            onPass(width, height);
    });
}

} // namespace render
