// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "FormScaling.h"

#include "IntegerScale.h"

#include <algorithm>
#include <cmath>

namespace FormScaling {

int Scale(int v, int m, int d)
{
    return IntegerScale::MulDiv(v, m, d);
}

int WindowFontHeight(int designHeight, int screenPpi, int designPpi)
{
    return Scale(designHeight, screenPpi, designPpi);
}

// The far edges are x + width and y + height, as QRect::right() and bottom() lie one less. At 3/2,
// neighbours at 0 and 3, each 3 wide, get edges 0, 5 and 9: widths 5 and 4, still touching at 5.
QRect ScaleBounds(const QRect &bounds, int m, int d)
{
    const int left = Scale(bounds.x(), m, d);
    const int top = Scale(bounds.y(), m, d);
    const int right = Scale(bounds.x() + bounds.width(), m, d);
    const int bottom = Scale(bounds.y() + bounds.height(), m, d);
    return QRect(left, top, right - left, bottom - top);
}

int ScaleOwnFontHeight(int height, int screenPpi, int m, int d)
{
    // Rounding to points first can change the result: 13 pixels at 96 ppi are 10 points, 13 after
    // scaling by 5/4, so 17 pixels, where scaling the pixels directly gives 16.
    const int points = Scale(height, 72, screenPpi);
    return Scale(Scale(points, m, d), screenPpi, 72);
}

QSize ScaleClientSize(const QSize &client, int m, int d)
{
    return QSize(Scale(client.width(), m, d), Scale(client.height(), m, d));
}

int FittingFontHeight(int height, const QSize &client, int design, const QSize &room,
                      const std::function<int(int)> &textHeight)
{
    const auto fits = [&](int h) {
        const QSize scaled = ScaleClientSize(client, textHeight(h), design);
        return scaled.width() <= room.width() && scaled.height() <= room.height();
    };
    // Down by the ratio the client area is too large by, which the text
    // height follows but for its rounding; then up again while it fits.
    int h = std::max(height, 1);
    while (h > 1 && !fits(h)) {
        const QSize scaled = ScaleClientSize(client, textHeight(h), design);
        const int guess = std::min(Scale(h, room.width(), std::max(scaled.width(), 1)),
                                   Scale(h, room.height(), std::max(scaled.height(), 1)));
        // Capped at h - 1, so each pass lowers h and the loop ends even when rounding gives the
        // same height back.
        h = std::clamp(guess, 1, h - 1);
    }
    while (h < height && fits(h + 1))
        ++h;
    return h;
}

int LineHeight(int ascent, double descent, double ratio)
{
    // With descent 3.4 at ratio 1.5, the glyphs reach 5 device pixels, or 3.33 logical ones, so 4
    // are added below the ascent.
    const double below = std::round(descent * ratio);
    return ascent + static_cast<int>(std::ceil(below / ratio));
}

QPoint CentredPosition(const QRect &screen, const QSize &outer)
{
    const int left = (screen.width() - outer.width()) / 2;
    const int top = (screen.height() - outer.height()) / 2;
    // Each axis is held at zero by itself, so a window too wide is still centred vertically.
    return screen.topLeft() + QPoint(std::max(left, 0), std::max(top, 0));
}

} // namespace FormScaling
