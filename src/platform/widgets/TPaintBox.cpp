// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TPaintBox.h"

#include "Colors.h"

#include <QFontInfo>
#include <QPaintEngine>
#include <QPainter>

TPaintBox::TPaintBox(QWidget *parent) : QWidget(parent), m_canvas(std::make_unique<QtCanvas>(m_pixelsPerInch))
{
    setFocusPolicy(Qt::NoFocus);
}

TPaintBox::~TPaintBox() = default;

int TPaintBox::Width() const
{
    return m_painting ? m_deviceWidth : width();
}

int TPaintBox::Height() const
{
    return m_painting ? m_deviceHeight : height();
}

int TPaintBox::Logical(int device) const
{
    // Exact for a ratio of 1 or more: a side of round(l r) device pixels
    // lies within half a pixel of l r, so within half a logical pixel of l.
    return qRound(device / m_ratio);
}

void TPaintBox::SetWidth(int width)
{
    if (width == Width())
        return;
    if (m_painting) {
        m_deviceWidth = width;
        width = Logical(width);
    }
    resize(width, height());
}

void TPaintBox::SetHeight(int height)
{
    if (height == Height())
        return;
    if (m_painting) {
        m_deviceHeight = height;
        height = Logical(height);
    }
    resize(width(), height);
}

void TPaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!painter.isActive())
        return;
    // The ratio of what is painted on: the window's buffer, or the image a
    // grab or render() fills.
    m_ratio = painter.paintEngine()->paintDevice()->devicePixelRatio();
    m_deviceWidth = qRound(width() * m_ratio);
    m_deviceHeight = qRound(height() * m_ratio);
    const int pixelsPerInch = qRound(m_pixelsPerInch * m_ratio);
    if (pixelsPerInch != m_canvas->PixelsPerInch())
        m_canvas = std::make_unique<QtCanvas>(pixelsPerInch);

    const QFont &f = font();
    render::FontAttributes attributes;
    attributes.Name = f.family().toStdString();
    // A character height, negative; a font sized in points has no pixel
    // size of its own (-1), so take the one it is drawn at.
    attributes.Height = -qRound((f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize()) * m_ratio);
    attributes.Bold = f.bold();
    attributes.Italic = f.italic();
    attributes.Underline = f.underline();
    attributes.StrikeOut = f.strikeOut();
    attributes.Color = Colors::FromQColor(palette().color(QPalette::WindowText));

    // The handler draws on an image of the device's pixels, clear where it
    // draws nothing, which then covers the box one pixel to one.
    const QSize device(m_deviceWidth, m_deviceHeight);
    if (m_pixels.size() != device)
        m_pixels = QImage(device, QImage::Format_ARGB32_Premultiplied);
    if (m_pixels.isNull())
        return;
    m_pixels.setDevicePixelRatio(1);
    m_pixels.fill(Qt::transparent);
    {
        QPainter pixels(&m_pixels);
        m_canvas->AssignFont(attributes);
        m_canvas->SetBrushColor(Colors::FromQColor(palette().color(QPalette::Window)));
        m_canvas->Begin(pixels);
        m_painting = true;
        emit OnPaint(this);
        m_painting = false;
        m_canvas->End();
    }
    // Its top-left on the device pixel nearest the box's: an unsmoothed
    // painter rounds the corner and takes the image's pixels unscaled.
    m_pixels.setDevicePixelRatio(m_ratio);
    painter.drawImage(QPointF(0, 0), m_pixels);
}
