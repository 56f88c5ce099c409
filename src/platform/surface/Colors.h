// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "Types.h"

#include <QColor>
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

} // namespace Colors
