// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

// The drawing's real arithmetic: every intermediate in extended precision
// (a 64-bit significand, rounding to nearest), only the values a step keeps
// stored as doubles, since that decides where whole coordinates land. Long
// double where it has the x87 format, else the same format computed with
// integers (docs/drawing.md).

// Modes that let the compiler reorder, fuse or simplify real arithmetic
// change where coordinates land; the drawing is not built under them.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the compass drawing must not be built with -ffast-math or -ffinite-math-only: they change its pixels"
#endif
#if defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || defined(__NO_SIGNED_ZEROS__)
#error "the compass drawing must not be built with -funsafe-math-optimizations, -fassociative-math, -freciprocal-math or -fno-signed-zeros: they change its pixels"
#endif
// Clang names none of its partial modes; it is told instead to keep the
// arithmetic as written from here on, unfused.
#if defined(__clang__)
#pragma float_control(precise, on)
#pragma clang fp contract(off)
#endif

// COMPASS_EXTENDED names the arithmetic, and the namespace of the functions
// built with it (CompassPaint.h), so that one program can hold both.
// The format decides, not the processor: -mlong-double-64 or -128 on x86-64
// give long double another format, which takes the portable arithmetic.
#if !defined(COMPASS_PORTABLE_EXTENDED) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) \
    && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381
#define COMPASS_NATIVE_EXTENDED 1
#define COMPASS_EXTENDED native
// Doubles are evaluated as doubles (SSE) or as long doubles (x87); any other
// method is not one the drawing was checked with.
#if FLT_EVAL_METHOD != 0 && FLT_EVAL_METHOD != 2
#error "the compass drawing's native arithmetic needs FLT_EVAL_METHOD 0 or 2"
#endif
#else
#define COMPASS_NATIVE_EXTENDED 0
#define COMPASS_EXTENDED portable
#include "PortableExtended.h"
#if FLT_EVAL_METHOD < 0
#error "the compass drawing needs a known FLT_EVAL_METHOD"
#endif
#endif

namespace render {

#if COMPASS_NATIVE_EXTENDED

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "the compass drawing needs long double with a 64-bit significand "
              "(the x87 80-bit format, as on x86 and x86-64 Linux)");

// Literals of extended precision, such as 0.95_ext, rounded once by the compiler.
consteval Extended operator""_ext(long double value)
{
    return value;
}
consteval Extended operator""_ext(unsigned long long value)
{
    return static_cast<Extended>(value);
}

// Sine and cosine of x together from the x87 unit: the C library's are
// eight times slower beyond pi/4. A test builds the drawing with the
// library's (COMPASS_LIBRARY_SINCOS) and checks that it paints alike.
struct SinCos {
    Extended Sin;
    Extended Cos;
};

inline SinCos SinCosOf(Extended x)
{
#if !defined(COMPASS_LIBRARY_SINCOS)
    if (std::fabs(x) < 0x1p62L) { // the instruction's own range
        SinCos r;
        asm("fsincos" : "=t"(r.Cos), "=u"(r.Sin) : "0"(x));
        return r;
    }
#endif
    return {std::sin(x), std::cos(x)};
}

inline Extended SquareRoot(Extended x)
{
    return std::sqrt(x);
}

// The angle of the point (x, y) from the positive x axis.
inline Extended ArcTan2(Extended y, Extended x)
{
    return std::atan2(y, x);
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

// x cut toward zero, then its remainder by m, with the sign of x.
inline std::int32_t TruncateModulo(Extended x, std::int32_t m)
{
    return Truncate(std::fmod(std::trunc(x), static_cast<Extended>(m)));
}

// c + a b cut toward zero, the product rounded to extended and then the
// sum: where a point at distance a from the whole coordinate c, along a
// unit component b, lands.
inline std::int32_t TruncatedSum(std::int32_t c, double a, Extended b)
{
    return Truncate(c + a * b);
}

// a + b in extended, stored as a double.
inline double StoredSum(double a, Extended b)
{
    return static_cast<double>(a + b);
}

#else

using Extended = PortableExtended;
using SinCos = PortableSinCos;
using namespace portable_literals;

#endif

// Constants of extended precision, folded by the compiler in that precision.
inline constexpr Extended Pi = 3.141592653589793238462643383279502884_ext;
inline constexpr Extended HalfPi = Pi / 2;
inline constexpr Extended ThreeHalfPi = 3 * Pi / 2;
inline constexpr Extended PiOver180 = Pi / 180;

} // namespace render
