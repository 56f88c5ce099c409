// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace render {

// The logical font record in its 60-byte ANSI form. A font is made from one
// of these and can be read back into one; the compass turns its labels by
// changing lfEscapement alone.
struct LOGFONT {
    std::int32_t lfHeight = 0;      // < 0: character height in pixels
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;  // tenths of a degree, counterclockwise
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};       // NUL-terminated, so 31 characters at most
};

static_assert(sizeof(LOGFONT) == 60, "LOGFONT must keep its 60-byte layout");
static_assert(offsetof(LOGFONT, lfEscapement) == 8);
static_assert(offsetof(LOGFONT, lfItalic) == 20);
static_assert(offsetof(LOGFONT, lfFaceName) == 28);

inline constexpr std::int32_t FW_NORMAL = 400;
inline constexpr std::int32_t FW_BOLD = 700;
inline constexpr std::int32_t FW_MAX = 1000;

// The largest character height, cell height and character width, in pixels,
// that a font is made with. Qt's font engine gives wrong metrics for
// characters from about 18,000 pixels up and none from 65,536; this keeps
// clear of both for any face, and a turned label's scratch image within a
// few hundred megabytes.
inline constexpr std::int32_t MaxFontPixels = 4096;

// A height or width of a record brought within MaxFontPixels either side of
// 0, keeping its sign and 0 (the default).
constexpr std::int32_t ClampFontPixels(long long pixels)
{
    return static_cast<std::int32_t>(std::clamp<long long>(pixels, -MaxFontPixels, MaxFontPixels));
}
inline constexpr std::uint8_t DEFAULT_CHARSET = 1;

} // namespace render
