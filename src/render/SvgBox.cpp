// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "SvgBox.h"

#include "CompassPaint.h"

#include <algorithm>
#include <string>

namespace render {

// Paints a compass into an in-memory SVG surface and turns the result into a document. Paint hands
// the box to the repaint loop twice, as the target to draw on and as the source of heading and
// type; Document later builds its words from those same two fields.
SvgBox::SvgBox(int width, int height, SvgTextMetrics &metrics, int pixelsPerInch)
    : m_width(std::max(0, width)), m_height(std::max(0, height)), m_canvas(metrics, pixelsPerInch)
{
}

// A negative width is stored as 0, and nothing is redrawn here.
void SvgBox::SetWidth(int width)
{
    m_width = std::max(0, width);
}

void SvgBox::SetHeight(int height)
{
    m_height = std::max(0, height);
}

std::string SvgBox::Document() const
{
    const std::string heading = std::to_string(m_heading);
    std::string description;
    const std::string caption(NamesOf(m_compassType).Caption);
    switch (m_compassType) {
    case TCompassType::ctRotateDial:
        description = caption + ": the dial turned so that heading " + heading +
                      " comes to the top, under a pointer fixed upwards.";
        break;
    case TCompassType::ctRotatePointer:
        description = caption + ": the pointer turned to heading " + heading + " over a dial with N at the top.";
        break;
    // Also taken before the first Paint, while the type is still ctNone.
    default:
        description = caption + ": the dial with N at the top and the pointer upwards.";
        break;
    }
    return m_canvas.Document(m_width, m_height, "Compass at heading " + heading, description);
}

int SvgBox::Paint(std::int32_t heading, TCompassType compassType, const std::function<void(int, int)> &onPass)
{
    // Both must be stored before the loop starts, as Heading() and CompassType() answer from these
    // fields.
    m_heading = heading;
    m_compassType = compassType;
    return PaintUntilSettled(*this, *this, [&](int width, int height) {
        // Each pass draws the whole box anew, as on the screen.
        m_canvas.Clear();
        // Goes straight to the surface, not through m_front, so a recorder wrapped round it writes
        // no line for this.
        m_canvas.AssignFont(m_font);
        if (onPass)
            onPass(width, height);
    });
}

} // namespace render
