// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "Types.h"

#include <QColor>
#include <QPalette>
#include <QString>

// Colours as layouts store them: 24-bit values written 0xBBGGRR, red in the
// low byte, or one of the system's colours, marked by a high byte of 0xFF.
namespace Colors {

inline constexpr render::TColor clSystemColor = 0xFF000000;
inline constexpr render::TColor clWindowText = clSystemColor | 8;
inline constexpr render::TColor clBtnFace = clSystemColor | 15;

// A colour's name ("clBlue", "clBtnFace", ...) or its number, decimal or
// hexadecimal after "$" ("$00DDFFFF"). `ok` is false for anything else.
render::TColor Parse(const QString &text, bool *ok = nullptr);

// A plain 0xBBGGRR value, as the drawing uses, with no system colours.
inline QColor FromBgr(render::TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// System colours come from the application's palette.
QColor ToQColor(render::TColor color);
render::TColor FromQColor(const QColor &color);

// The contrast ratio of two colours as the Web Content Accessibility
// Guidelines define it, from 1 (the same luminance) to 21 (black on white).
double Contrast(const QColor &a, const QColor &b);

// The contrast below which text no longer reads (WCAG AA, normal text).
inline constexpr double ReadableContrast = 4.5;

// Makes the text colours of `palette` (window text on the window, text on
// the base) read on their backgrounds, each kept where it does:
// - a text colour of the layout's own that does not read gives way to the
//   system palette's link colour, the colour its text stands out in;
// - a system text colour on a background of the layout's own gives way to
//   black or white, whichever reads better there;
// - a system text colour on a system background gives way to the system
//   palette's own text colour for that background.
// A colour that gives way and still does not read is mixed towards black
// or white, whichever reads better, just as far as it must.
void KeepReadable(QPalette &palette, const QPalette &system, bool ownTextColour);

} // namespace Colors
