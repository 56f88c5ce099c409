// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "QtCanvas.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <functional>

// A paint box over an image: a pass paints the image through a QtCanvas, as
// the window's paint box paints the screen. A real change of size resizes
// the image at once, keeping what it shows, and makes another pass due.
class ImageBox : public render::PaintTarget {
public:
    ImageBox(int width, int height, int pixelsPerInch = 96);
    ~ImageBox() override;

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void SetWidth(int width) override { Resize(width, m_height); }
    void SetHeight(int height) override { Resize(m_width, height); }
    render::Canvas &GetCanvas() override { return *m_front; }

    QtCanvas &Surface() { return m_canvas; }
    // The passes draw through `front`, such as a recorder wrapped round
    // Surface(); nullptr goes back to the surface itself.
    void DrawThrough(render::Canvas *front) { m_front = front ? front : &m_canvas; }
    // The font put on the canvas before every pass, as a paint box's own.
    void SetFont(const render::FontAttributes &font) { m_font = font; }

    // Runs passes until one leaves the size as it found it, calling
    // onPass(width, height) as each begins; returns how many ran.
    int Paint(render::CompassInputs &inputs, const std::function<void(int, int)> &onPass = {});
    // The same, with a heading and compass type that every pass reads alike.
    int Paint(std::int32_t heading, render::TCompassType compassType, const std::function<void(int, int)> &onPass = {});

    // The size has changed since the last pass began.
    bool PassDue() const { return m_passDue; }
    const QImage &Image() const { return m_image; }

private:
    void Resize(int width, int height);
    void BeginPainting();
    void EndPainting();

    int m_width;
    int m_height;
    QImage m_image; // null while a side is 0
    QPainter m_painter;
    QtCanvas m_canvas;
    render::Canvas *m_front = &m_canvas;
    render::FontAttributes m_font;
    bool m_passDue = false;
    bool m_inPass = false;
};
