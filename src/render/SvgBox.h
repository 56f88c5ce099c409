// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "SvgCanvas.h"

#include <cstdint>
#include <functional>
#include <string>

namespace render {

// A paint box whose canvas is the SVG surface: passes paint it as the
// window's paint box is painted, a real change of size bringing another,
// and the document holds what the last pass drew, at the box's size then.
class SvgBox : public PaintTarget, private CompassInputs {
public:
    SvgBox(int width, int height, SvgTextMetrics &metrics, int pixelsPerInch = 96);

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    Canvas &GetCanvas() override { return *m_front; }

    SvgCanvas &Surface() { return m_canvas; }
    // The passes draw through `front`, such as a recorder wrapped round
    // Surface(); nullptr goes back to the surface itself.
    void DrawThrough(Canvas *front) { m_front = front ? front : &m_canvas; }
    // The font put on the canvas before every pass, as a paint box's own.
    void SetFont(const FontAttributes &font) { m_font = font; }

    // Runs passes with the heading and compass type until one leaves the
    // size as it found it, calling onPass(width, height) as each begins;
    // returns how many ran.
    int Paint(std::int32_t heading, TCompassType compassType, const std::function<void(int, int)> &onPass = {});

    // The last pass's picture, titled with the heading and described with
    // the compass type, in the words the window shows for it.
    std::string Document() const;

private:
    std::int32_t Heading() override { return m_heading; }
    TCompassType CompassType() override { return m_compassType; }

    int m_width;
    int m_height;
    SvgCanvas m_canvas;
    Canvas *m_front = &m_canvas;
    FontAttributes m_font;
    std::int32_t m_heading = 0;
    TCompassType m_compassType = TCompassType::ctNone;
};

} // namespace render
