// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// The drawing's real arithmetic: every intermediate is formed in extended
// precision (a 64-bit significand, rounding to nearest), and only the values
// a step keeps or hands on are stored as doubles. Whether a coordinate whose
// exact value is a whole number lands on it or one below depends on this, so
// the type is checked rather than hoped for.
namespace render {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "the compass drawing needs long double with a 64-bit significand "
              "(the x87 80-bit format, as on x86 and x86-64 Linux)");

// Constants of extended precision, folded by the compiler in that precision.
inline constexpr Extended Pi = 3.141592653589793238462643383279502884L;
inline constexpr Extended HalfPi = Pi / 2;
inline constexpr Extended ThreeHalfPi = 3 * Pi / 2;
inline constexpr Extended PiOver180 = Pi / 180;

// Sine and cosine of x, formed together in extended precision by the x87
// unit. The C library's long double versions reduce every argument beyond
// pi/4 with a multi-precision routine, eight times slower, and the compass
// needs about ninety pairs a paint; a test builds the drawing with the
// library's (COMPASS_LIBRARY_SINCOS) and checks that it paints alike.
struct SinCos {
    Extended Sin;
    Extended Cos;
};

inline SinCos SinCosOf(Extended x)
{
#if (defined(__x86_64__) || defined(__i386__)) && !defined(COMPASS_LIBRARY_SINCOS)
    if (std::fabs(x) < 0x1p62L) { // the instruction's own range
        SinCos r;
        asm("fsincos" : "=t"(r.Cos), "=u"(r.Sin) : "0"(x));
        return r;
    }
#endif
    return {std::sin(x), std::cos(x)};
}

// Cuts a real toward zero: 2.9 gives 2 and -2.9 gives -2. Results beyond the
// 32-bit range saturate instead of being undefined.
inline std::int32_t Truncate(Extended x)
{
    constexpr Extended lo = std::numeric_limits<std::int32_t>::min();
    constexpr Extended hi = std::numeric_limits<std::int32_t>::max();
    if (!(x > lo - 1)) // also catches NaN
        return std::numeric_limits<std::int32_t>::min();
    if (!(x < hi + 1))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(x);
}

// Takes a real to the nearest integer, halves to even (the default rounding
// mode), saturating beyond the 32-bit range.
inline std::int32_t RoundHalfEven(Extended x)
{
    return Truncate(std::rint(x));
}

} // namespace render
