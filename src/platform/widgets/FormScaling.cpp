// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "FormScaling.h"

#include "IntegerScale.h"

#include <algorithm>
#include <cmath>

namespace FormScaling {

// Does the whole-number arithmetic that fits a form to the screen; edges, client sizes and font
// heights pass through Scale and so round alike.
int Scale(int v, int m, int d)
{
    return IntegerScale::MulDiv(v, m, d);
}

int WindowFontHeight(int designHeight, int screenPpi, int designPpi)
{
    return Scale(designHeight, screenPpi, designPpi);
}

QRect ScaleBounds(const QRect &bounds, int m, int d)
{
    const int left = Scale(bounds.x(), m, d);
    const int top = Scale(bounds.y(), m, d);
    // Scaled by 5/4, x 10 and width 10 give edges 13 and 25, so width 12; scaling the width itself
    // would give 13 and overlap a neighbour starting at 20.
    const int right = Scale(bounds.x() + bounds.width(), m, d);
    const int bottom = Scale(bounds.y() + bounds.height(), m, d);
    return QRect(left, top, right - left, bottom - top);
}

int ScaleOwnFontHeight(int height, int screenPpi, int m, int d)
{
    // At 120 ppi and 5/4, -13 becomes -8 points, then -10, then -17 pixels; scaling it directly
    // would give -16.
    const int points = Scale(height, 72, screenPpi);
    return Scale(Scale(points, m, d), screenPpi, 72);
}

QSize ScaleClientSize(const QSize &client, int m, int d)
{
    return QSize(Scale(client.width(), m, d), Scale(client.height(), m, d));
}

int LineHeight(int ascent, double descent, double ratio)
{
    const double below = std::round(descent * ratio);
    // Rounding up keeps the last device row inside: descent 3.3 at ratio 1.5 gives 5 device
    // pixels, so 4 logical ones.
    return ascent + static_cast<int>(std::ceil(below / ratio));
}

QPoint CentredPosition(const QRect &screen, const QSize &outer)
{
    const int left = (screen.width() - outer.width()) / 2;
    const int top = (screen.height() - outer.height()) / 2;
    return screen.topLeft() + QPoint(std::max(left, 0), std::max(top, 0));
}

} // namespace FormScaling
