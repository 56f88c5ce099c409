// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

// How a form stored at one resolution is fitted to the screen at creation,
// and where it is placed when first shown. Pure arithmetic, so that the rule
// can be checked without a screen.
namespace FormScaling {

// v * m / d to the nearest integer, halves away from zero.
int Scale(int v, int m, int d);

// The window font's character height on a screen of `screenPpi`, for a
// height stored at `designPpi`.
int WindowFontHeight(int designHeight, int screenPpi, int designPpi);

// Scales the four edges, not the size, so that controls that touched still
// touch: width and height are the differences of the scaled edges.
QRect ScaleBounds(const QRect &bounds, int m, int d);

// A font of the control's own, rescaled in whole points: the character
// height read as points on this screen, scaled by m/d, and back to pixels.
int ScaleOwnFontHeight(int height, int screenPpi, int m, int d);

QSize ScaleClientSize(const QSize &client, int m, int d);

// The largest window font height, `height` at most, at which a client area
// of `client` stored at the text height `design` fits `room` once scaled by
// the text height `textHeight(h)` of the window font h pixels high:
// `height` where it fits, 1 where none does.
int FittingFontHeight(int height, const QSize &client, int design, const QSize &room,
                      const std::function<int(int)> &textHeight);

// The height of a line of text that holds its descenders at `ratio` device
// pixels to a logical one: the baseline lies `ascent` logical pixels down,
// and the glyphs reach `descent` below it, drawn to the nearest device pixel.
int LineHeight(int ascent, double descent, double ratio);

// Top-left corner of a window of `outer` size (frame included) centred on
// `screen`, truncated toward zero and never off the screen's top-left edge.
QPoint CentredPosition(const QRect &screen, const QSize &outer);

} // namespace FormScaling
