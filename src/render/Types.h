// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

// Plain value types shared by the compass drawing and the surfaces it draws on.
namespace render {

// A 24-bit colour written 0xBBGGRR: red in the low byte.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;

// A point in pixels, y growing downwards.
struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint &, const TPoint &) = default;
};

// A rectangle by its edges; Right and Bottom lie just outside it.
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    friend bool operator==(const TRect &, const TRect &) = default;
};

enum class TBrushStyle { bsSolid, bsClear };

} // namespace render
