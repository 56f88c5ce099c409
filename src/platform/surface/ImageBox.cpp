// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "ImageBox.h"

#include "CompassPaint.h"

#include <algorithm>

namespace {

// A side of 0 gives a null image, which the fill leaves alone. RGB32 is a format QtCanvas can
// write its pixels straight into.
QImage BlankImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

class FixedInputs : public render::CompassInputs {
public:
    FixedInputs(std::int32_t heading, render::TCompassType compassType) : m_heading(heading), m_compassType(compassType) {}
    std::int32_t Heading() override { return m_heading; }
    render::TCompassType CompassType() override { return m_compassType; }

private:
    std::int32_t m_heading;
    render::TCompassType m_compassType;
};

} // namespace

// The image is made from the clamped members, so they must stay declared before it.
ImageBox::ImageBox(int width, int height, int pixelsPerInch)
    : m_width(std::max(0, width)), m_height(std::max(0, height)), m_image(BlankImage(m_width, m_height)),
      m_canvas(pixelsPerInch)
{
}

ImageBox::~ImageBox()
{
    EndPainting();
}

int ImageBox::Paint(render::CompassInputs &inputs, const std::function<void(int, int)> &onPass)
{
    m_inPass = true;
    const int passes = render::PaintUntilSettled(*this, inputs, [&](int width, int height) {
        // Closes the pass before, if there was one, so that onPass can read its finished image.
        EndPainting();
        m_passDue = false;
        if (onPass)
            onPass(width, height);
        m_canvas.AssignFont(m_font);
        BeginPainting();
    });
    m_inPass = false;
    EndPainting();
    return passes;
}

int ImageBox::Paint(std::int32_t heading, render::TCompassType compassType, const std::function<void(int, int)> &onPass)
{
    FixedInputs inputs(heading, compassType);
    return Paint(inputs, onPass);
}

void ImageBox::Resize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    // The painter has to let go of the old image before that is replaced.
    EndPainting();
    QImage resized = BlankImage(width, height);
    // Old pixels keep their place from the top left: going from 100 x 80 to 120 x 80 adds 20 white
    // columns on the right, and shrinking crops.
    if (!resized.isNull() && !m_image.isNull()) {
        QPainter p(&resized);
        p.drawImage(0, 0, m_image);
    }
    m_image = std::move(resized);
    m_passDue = true;
    // In mid-pass the drawing goes on in the new image; otherwise no painter is left open.
    if (m_inPass)
        BeginPainting();
}

void ImageBox::BeginPainting()
{
    // An empty image has nothing to paint on: the canvas still measures.
    if (m_image.isNull() || !m_painter.begin(&m_image))
        return;
    m_canvas.Begin(m_painter);
}

void ImageBox::EndPainting()
{
    if (!m_painter.isActive())
        return;
    // The canvas draws its held-back lines here, so the painter must still be active.
    m_canvas.End();
    m_painter.end();
}
