// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <bit>
#include <cfloat>
#include <compare>
#include <cstdint>
#include <limits>
#include <utility>

#if !defined(__SIZEOF_INT128__)
#error "the portable extended arithmetic needs a compiler with 128-bit integers (GCC or Clang)"
#endif

// The x87 extended format (a sign, a 15-bit exponent and a 64-bit significand
// with its integer bit) computed with integers alone, for processors and
// compilers whose long double is something else. Each operation forms its
// exact result and rounds it once to nearest, ties to even, with gradual
// underflow: bit for bit what the x87 unit gives for + - * / and the square
// root. Invalid operations give the x87 default NaN.
namespace render {

namespace extended_detail {

__extension__ typedef unsigned __int128 U128;

inline constexpr int Bias = 16383;
inline constexpr std::uint16_t MaxExponent = 0x7FFF;
inline constexpr std::uint64_t IntegerBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t QuietBit = std::uint64_t{1} << 62;

constexpr int LeadingZeros(U128 m)
{
    const auto high = static_cast<std::uint64_t>(m >> 64);
    return high ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(m));
}

// A finite value taken apart: magnitude Significand * 2^Exponent, the
// significand normalised (its top bit set) unless the value is zero.
struct Parts {
    enum Kind { Zero, Finite, Infinite, NaN } Kind;
    bool Negative;
    int Exponent;
    std::uint64_t Significand;
};

} // namespace extended_detail

class PortableExtended {
public:
    constexpr PortableExtended() = default;

    constexpr PortableExtended(int value)
    {
        const bool negative = value < 0;
        const std::uint64_t magnitude =
            negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        // Exact: 64 bits hold every int. Without branches, for the compiler
        // to lift out of loops.
        const int lead = std::countl_zero(magnitude);
        m_significand = magnitude << (lead & 63);
        const int biased = extended_detail::Bias + 63 - lead;
        m_signExponent = magnitude ? static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased) : 0;
    }

    constexpr PortableExtended(double value)
    {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const std::uint16_t sign = bits >> 63 ? 0x8000 : 0;
        const int exponent = static_cast<int>(bits >> 52 & 0x7FF);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        if (static_cast<unsigned>(exponent - 1) < 0x7FE) { // normal
            m_signExponent = static_cast<std::uint16_t>(sign | (exponent - 1023 + extended_detail::Bias));
            m_significand = extended_detail::IntegerBit | fraction << 11;
        } else if (exponent == 0x7FF) {
            // Infinities stay so; a NaN keeps its payload and is quietened, as a load does.
            m_signExponent = sign | extended_detail::MaxExponent;
            m_significand = extended_detail::IntegerBit | fraction << 11 | (fraction ? extended_detail::QuietBit : 0);
        } else if (fraction) { // subnormal
            *this = Round(sign, -1074, fraction);
        } else {
            m_signExponent = sign;
        }
    }

    // The double nearest, ties to even, with the double's own underflow and overflow.
    constexpr explicit operator double() const;

    static constexpr PortableExtended FromBits(std::uint16_t signExponent, std::uint64_t significand)
    {
        PortableExtended x;
        x.m_signExponent = signExponent;
        x.m_significand = significand;
        return x;
    }
    constexpr std::uint16_t SignExponent() const { return m_signExponent; }
    constexpr std::uint64_t Significand() const { return m_significand; }

    constexpr bool IsNaN() const { return TakenApart().Kind == extended_detail::Parts::NaN; }

    // Rounds ±m * 2^exponent (m not zero; a set low bit may stand for
    // anything nonzero below it) to the format.
    static constexpr PortableExtended Round(bool negative, int exponent, extended_detail::U128 m);

    // The x87 default NaN, the result of every invalid operation.
    static constexpr PortableExtended Indefinite() { return FromBits(0xFFFF, 0xC000000000000000); }

    constexpr extended_detail::Parts TakenApart() const;

    friend constexpr PortableExtended operator-(PortableExtended a)
    {
        return FromBits(a.m_signExponent ^ 0x8000, a.m_significand);
    }
    friend constexpr PortableExtended operator+(PortableExtended a, PortableExtended b) { return Add(a, b, false); }
    friend constexpr PortableExtended operator-(PortableExtended a, PortableExtended b) { return Add(a, b, true); }
    friend constexpr PortableExtended operator*(PortableExtended a, PortableExtended b);
    friend constexpr PortableExtended operator/(PortableExtended a, PortableExtended b);
    friend constexpr std::partial_ordering operator<=>(PortableExtended a, PortableExtended b);
    friend constexpr bool operator==(PortableExtended a, PortableExtended b) { return (a <=> b) == 0; }

private:
    // Rounds kept 2^64 + rest (kept's top bit set), whose top bit has the
    // biased exponent given: inline where that is in the normal range, else
    // by Round.
    [[gnu::always_inline]] static constexpr PortableExtended RoundNormalised(bool negative, int biased,
                                                                             std::uint64_t kept, std::uint64_t rest);
    // The same for m in [2^126, 2^128).
    static constexpr PortableExtended RoundTopTwo(bool negative, int biased, extended_detail::U128 m);
    static constexpr PortableExtended Add(PortableExtended a, PortableExtended b, bool subtract);
    // (a / b) 2^exponent for significands a and b with their top bits set.
    static constexpr PortableExtended Quotient(bool negative, int exponent, std::uint64_t a, std::uint64_t b);
    // Below the normal range: m normalised, the biased exponent zero or less.
    [[gnu::cold]] static constexpr PortableExtended RoundBelowNormal(bool negative, int biased,
                                                                        extended_detail::U128 m);
    // Sums and products where either operand is zero, subnormal, infinite or NaN.
    [[gnu::cold]] static constexpr PortableExtended AddOthers(PortableExtended a, PortableExtended b,
                                                                 bool subtract);
    [[gnu::cold]] static constexpr PortableExtended MultiplyOthers(PortableExtended a, PortableExtended b);
    static constexpr PortableExtended EitherNaN(PortableExtended a, PortableExtended b);
    // Whether both are normal numbers, neither zero, subnormal, infinite nor NaN.
    static constexpr bool BothNormal(PortableExtended a, PortableExtended b);

    std::uint64_t m_significand = 0;
    std::uint16_t m_signExponent = 0;
};

// The square root, rounded once. It, the sine and cosine and the
// arctangent each keep their latest results in a small memo of their own
// thread's, by the arguments' bits, for the paints that ask again.
PortableExtended SquareRoot(PortableExtended x);

// Sine and cosine together, and the angle of the point (x, y) from the
// positive x axis: formed to about 120 bits after an exact reduction of the
// argument, then rounded once to the format, so that they are the correctly
// rounded values but in cases closer to a tie than 2^-56 of a unit.
struct PortableSinCos {
    PortableExtended Sin;
    PortableExtended Cos;
};
PortableSinCos SinCosOf(PortableExtended x);
PortableExtended ArcTan2(PortableExtended y, PortableExtended x);

// Cuts toward zero, saturating beyond the 32-bit range; NaN gives the lowest.
// Normal numbers from 1 to below 2^31 are cut here, from their bits; the
// others by TruncateOthers.
std::int32_t TruncateOthers(PortableExtended x);
inline std::int32_t Truncate(PortableExtended x)
{
    const unsigned power = (x.SignExponent() & extended_detail::MaxExponent) - unsigned{extended_detail::Bias};
    if (power < 31 && (x.Significand() & extended_detail::IntegerBit)) {
        const auto whole = static_cast<std::int32_t>(x.Significand() >> (63 - power));
        return x.SignExponent() >> 15 ? -whole : whole;
    }
    return TruncateOthers(x);
}
// To the nearest integer, halves to even, saturating as Truncate does;
// normal numbers from 1 to below 2^31 here, the others by RoundHalfEvenOthers.
std::int32_t RoundHalfEvenOthers(PortableExtended x);
inline std::int32_t RoundHalfEven(PortableExtended x)
{
    const unsigned power = (x.SignExponent() & extended_detail::MaxExponent) - unsigned{extended_detail::Bias};
    if (power < 31 && (x.Significand() & extended_detail::IntegerBit)) {
        const std::uint64_t whole = x.Significand() >> (63 - power);
        const std::uint64_t rest = x.Significand() << (power + 1); // the fraction, a half at the top
        const auto rounded = static_cast<std::int64_t>(whole + (rest > extended_detail::IntegerBit - (whole & 1)));
        if (x.SignExponent() >> 15)
            return static_cast<std::int32_t>(-rounded);
        return rounded > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                                 : static_cast<std::int32_t>(rounded);
    }
    return RoundHalfEvenOthers(x);
}
// x cut toward zero, then its remainder by m (m > 0), with the sign of x.
std::int32_t TruncateModulo(PortableExtended x, std::int32_t m);

// Truncate(c + a * b), the product and the sum rounded as the operators
// round them. For a and b normal and a product from a half to below 2^31,
// it is formed from their bits and rounded to 64 bits, and the sum formed
// exactly in fixed point, 64 bits after the point, where only its rounding
// to 64 significant bits is worked out; others by the operators.
[[gnu::always_inline]] inline std::int32_t TruncatedSum(std::int32_t c, double a, PortableExtended b)
{
    using extended_detail::U128;
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const int fieldA = static_cast<int>(bits >> 52 & 0x7FF);
    const int fieldB = b.SignExponent() & extended_detail::MaxExponent;
    // The product's top bit's place, or one below it.
    int power = fieldA - 1023 + fieldB - extended_detail::Bias;
    if (static_cast<unsigned>(fieldA - 1) >= 0x7FE || !(b.Significand() & extended_detail::IntegerBit) ||
        static_cast<unsigned>(power + 2) > 32 || static_cast<unsigned>(fieldB - 1) >= extended_detail::MaxExponent - 1u)
        return Truncate(c + a * b);
    const U128 product = U128{(bits | std::uint64_t{1} << 52) << 11} * b.Significand();
    std::uint64_t kept;
    std::uint64_t rest;
    if (product >> 127) {
        kept = static_cast<std::uint64_t>(product >> 64);
        rest = static_cast<std::uint64_t>(product);
        ++power;
    } else {
        kept = static_cast<std::uint64_t>(product >> 63);
        rest = static_cast<std::uint64_t>(product) << 1;
    }
    if (rest > extended_detail::IntegerBit || (rest == extended_detail::IntegerBit && (kept & 1))) {
        if (++kept == 0) {
            kept = extended_detail::IntegerBit;
            ++power;
        }
    }
    if (static_cast<unsigned>(power + 1) > 31)
        return Truncate(c + a * b);
    const bool nc = c < 0;
    const bool np = (bits >> 63) != (b.SignExponent() >> 15);
    const U128 x = U128{nc ? std::uint64_t{0} - static_cast<std::uint64_t>(c) : static_cast<std::uint64_t>(c)} << 64;
    const U128 y = U128{kept} << (power + 1);
    const bool negative = nc == np || x >= y ? nc : np;
    const U128 m = nc == np ? x + y : x >= y ? x - y : y - x; // below 2^96
    const auto high = static_cast<std::uint64_t>(m >> 64);
    if (high == 0) // below 1, and exact in 64 bits
        return 0;
    // The lowest 1 to 32 bits rounded away, to nearest, ties to even.
    const int drop = 64 - std::countl_zero(high);
    const std::uint64_t low = static_cast<std::uint64_t>(m) & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    const bool up = low > half || (low == half && (static_cast<std::uint64_t>(m) >> drop & 1));
    const auto whole = static_cast<std::uint64_t>((m - low + (up ? U128{half} << 1 : 0)) >> 64);
    if (whole >> 31)
        return Truncate(c + a * b);
    const auto magnitude = static_cast<std::int32_t>(whole);
    return negative ? -magnitude : magnitude;
}

// static_cast<double>(a + b). Where b is a double's value too, and both
// are normal and at most ten places apart, their exact sum has at most 64
// significant bits, which the double sum rounds once as the conversion
// does; others by the operators, as all are where doubles may be summed in
// a wider format (FLT_EVAL_METHOD not 0).
inline double StoredSum(double a, PortableExtended b)
{
#if FLT_EVAL_METHOD == 0
    const int fieldA = static_cast<int>(std::bit_cast<std::uint64_t>(a) >> 52 & 0x7FF);
    const int fieldB = (b.SignExponent() & extended_detail::MaxExponent) - extended_detail::Bias + 1023;
    const std::uint64_t significand = b.Significand();
    const bool aDouble = (significand & (extended_detail::IntegerBit | 0x7FF)) == extended_detail::IntegerBit;
    if (aDouble && static_cast<unsigned>(fieldA - 1) < 0x7FE && static_cast<unsigned>(fieldB - 1) < 0x7FE &&
        fieldA - fieldB <= 10 && fieldB - fieldA <= 10)
        return a + static_cast<double>(b); // exact: b is that double
#endif
    return static_cast<double>(a + b);
}

namespace extended_detail {

// n / d (both below 2^127, d not zero), rounded once.
consteval PortableExtended RoundedRatio(U128 n, U128 d)
{
    if (n == 0)
        return {};
    int exponent = 0;
    while (n < d) {
        n <<= 1;
        --exponent;
    }
    while ((n >> 1) >= d) {
        d <<= 1;
        ++exponent;
    }
    U128 q = 0;
    for (int i = 0; i < 66; ++i) {
        q <<= 1;
        if (n >= d) {
            n -= d;
            q |= 1;
        }
        n <<= 1;
    }
    return PortableExtended::Round(false, exponent - 66, q << 1 | (n != 0));
}

} // namespace extended_detail

namespace portable_literals {

// Decimal literals such as 0.95_ext, rounded once from their exact value;
// at most 38 digits, no exponent.
template <char... Chars>
consteval PortableExtended operator""_ext()
{
    extended_detail::U128 digits = 0;
    extended_detail::U128 scale = 1;
    int count = 0;
    bool point = false;
    for (char c : {Chars...}) {
        if (c == '\'')
            continue;
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9' || ++count > 38)
            throw "a decimal literal of at most 38 digits";
        digits = digits * 10 + static_cast<unsigned>(c - '0');
        if (point)
            scale *= 10;
    }
    return extended_detail::RoundedRatio(digits, scale);
}

} // namespace portable_literals

constexpr extended_detail::Parts PortableExtended::TakenApart() const
{
    using extended_detail::Parts;
    const bool negative = m_signExponent >> 15;
    const int biased = m_signExponent & extended_detail::MaxExponent;
    if (biased == extended_detail::MaxExponent) {
        if (m_significand == extended_detail::IntegerBit)
            return {Parts::Infinite, negative, 0, m_significand};
        return {Parts::NaN, negative, 0, m_significand};
    }
    if (biased == 0) {
        if (m_significand == 0)
            return {Parts::Zero, negative, 0, 0};
        const int shift = std::countl_zero(m_significand);
        return {Parts::Finite, negative, 1 - extended_detail::Bias - 63 - shift, m_significand << shift};
    }
    if (!(m_significand & extended_detail::IntegerBit)) // an unnormal: the unit rejects it
        return {Parts::NaN, true, 0, Indefinite().m_significand};
    return {Parts::Finite, negative, biased - extended_detail::Bias - 63, m_significand};
}

constexpr PortableExtended PortableExtended::Round(bool negative, int exponent, extended_detail::U128 m)
{
    using extended_detail::U128;
    const int lead = extended_detail::LeadingZeros(m);
    m <<= lead;
    exponent -= lead; // now m is in [2^127, 2^128)
    int biased = exponent + 127 + extended_detail::Bias;
    if (biased > 0) { // the normal range: the low 64 bits round the high 64
        auto kept = static_cast<std::uint64_t>(m >> 64);
        const auto rest = static_cast<std::uint64_t>(m);
        if (rest > extended_detail::IntegerBit || (rest == extended_detail::IntegerBit && (kept & 1))) {
            if (++kept == 0) {
                kept = extended_detail::IntegerBit;
                ++biased;
            }
        }
        if (biased >= extended_detail::MaxExponent) {
            biased = extended_detail::MaxExponent;
            kept = extended_detail::IntegerBit;
        }
        return FromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), kept);
    }
    return RoundBelowNormal(negative, biased, m);
}

constexpr PortableExtended PortableExtended::RoundTopTwo(bool negative, int biased, extended_detail::U128 m)
{
    if (m >> 127)
        return RoundNormalised(negative, biased, static_cast<std::uint64_t>(m >> 64), static_cast<std::uint64_t>(m));
    return RoundNormalised(negative, biased - 1, static_cast<std::uint64_t>(m >> 63),
                           static_cast<std::uint64_t>(m) << 1);
}

constexpr PortableExtended PortableExtended::RoundNormalised(bool negative, int biased, std::uint64_t kept,
                                                             std::uint64_t rest)
{
    if (static_cast<unsigned>(biased - 1) >= extended_detail::MaxExponent - 1u)
        return Round(negative, biased - extended_detail::Bias - 127, extended_detail::U128{kept} << 64 | rest);
    if (rest > extended_detail::IntegerBit || (rest == extended_detail::IntegerBit && (kept & 1))) {
        if (++kept == 0) { // up to the next power of two, or to infinity past the largest
            kept = extended_detail::IntegerBit;
            ++biased;
        }
    }
    return FromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), kept);
}

constexpr PortableExtended PortableExtended::RoundBelowNormal(bool negative, int biased, extended_detail::U128 m)
{
    using extended_detail::U128;
    const int drop = 65 - biased; // fewer significant bits than 64
    std::uint64_t kept = 0;
    U128 rest = 1;
    U128 half = 2;
    if (drop < 128) {
        kept = static_cast<std::uint64_t>(m >> drop);
        rest = m & ((U128{1} << drop) - 1);
        half = U128{1} << (drop - 1);
    } else if (drop == 128) {
        rest = m;
        half = U128{1} << 127;
    }
    if (rest > half || (rest == half && (kept & 1)))
        ++kept;
    // A carry into the integer bit rounds up into the normal range.
    const int field = kept & extended_detail::IntegerBit ? 1 : 0;
    return FromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field), kept);
}

constexpr PortableExtended::operator double() const
{
    using extended_detail::Parts;
    const int biasedDouble = (m_signExponent & extended_detail::MaxExponent) - extended_detail::Bias + 1023;
    if (biasedDouble > 0 && biasedDouble < 0x7FF && (m_significand & extended_detail::IntegerBit)) {
        // A normal double, or the largest rounded up to infinity: 11 bits round the rest.
        std::uint64_t kept = m_significand >> 11;
        const std::uint64_t rest = m_significand & 0x7FF;
        if (rest > 0x400 || (rest == 0x400 && (kept & 1)))
            ++kept; // may carry into the exponent, as the encoding wants
        const std::uint64_t bits = (static_cast<std::uint64_t>(biasedDouble - 1) << 52) + kept;
        constexpr std::uint64_t infinity = std::uint64_t{0x7FF} << 52;
        return std::bit_cast<double>(static_cast<std::uint64_t>(m_signExponent >> 15) << 63 | (bits >= infinity ? infinity : bits));
    }
    const Parts p = TakenApart();
    const std::uint64_t sign = std::uint64_t{p.Negative} << 63;
    constexpr std::uint64_t exponentMask = std::uint64_t{0x7FF} << 52;
    switch (p.Kind) {
    case Parts::Zero:
        return std::bit_cast<double>(sign);
    case Parts::Infinite:
        return std::bit_cast<double>(sign | exponentMask);
    case Parts::NaN:
        return std::bit_cast<double>(sign | exponentMask | std::uint64_t{1} << 51 |
                                     (p.Significand >> 11 & ((std::uint64_t{1} << 52) - 1)));
    case Parts::Finite:
        break;
    }
    int biased = p.Exponent + 63 + 1023;
    if (biased >= 0x7FF)
        return std::bit_cast<double>(sign | exponentMask);
    int drop = 11;
    if (biased <= 0) {
        drop += 1 - biased;
        biased = 0;
    }
    std::uint64_t kept = 0;
    std::uint64_t rest = 1;
    std::uint64_t half = 2;
    if (drop < 64) {
        kept = p.Significand >> drop;
        rest = p.Significand & ((std::uint64_t{1} << drop) - 1);
        half = std::uint64_t{1} << (drop - 1);
    } else if (drop == 64) {
        rest = p.Significand;
        half = std::uint64_t{1} << 63;
    }
    if (rest > half || (rest == half && (kept & 1)))
        ++kept; // may carry into the exponent, as the encoding wants
    std::uint64_t bits;
    if (biased == 0)
        bits = kept; // subnormal, or the smallest normal after a carry
    else
        bits = (static_cast<std::uint64_t>(biased - 1) << 52) + kept;
    if (bits >= exponentMask)
        bits = exponentMask;
    return std::bit_cast<double>(sign | bits);
}

constexpr PortableExtended PortableExtended::EitherNaN(PortableExtended a, PortableExtended b)
{
    // As the unit does: of two NaNs the one with the larger significand, quietened.
    const bool aNaN = a.IsNaN();
    const bool bNaN = b.IsNaN();
    PortableExtended n = aNaN && (!bNaN || a.m_significand >= b.m_significand) ? a : b;
    if (!(n.m_significand & extended_detail::IntegerBit))
        return Indefinite();
    n.m_significand |= extended_detail::QuietBit;
    return n;
}

constexpr bool PortableExtended::BothNormal(PortableExtended x, PortableExtended y)
{
    // Exponent fields 1 to 0x7FFE, and both integer bits set.
    constexpr unsigned normals = extended_detail::MaxExponent - 1;
    const unsigned ex = (x.m_signExponent & extended_detail::MaxExponent) - 1u;
    const unsigned ey = (y.m_signExponent & extended_detail::MaxExponent) - 1u;
    return ex < normals && ey < normals && (x.m_significand & y.m_significand & extended_detail::IntegerBit);
}

constexpr PortableExtended PortableExtended::Add(PortableExtended x, PortableExtended y, bool subtract)
{
    // Normal numbers less than 64 places apart: the smaller's significand
    // shifted to the larger's in two words, a whole part and the bits that
    // fall off it, summed exactly.
    using extended_detail::U128;
    const unsigned ex = x.m_signExponent & extended_detail::MaxExponent;
    const unsigned ey = y.m_signExponent & extended_detail::MaxExponent;
    const bool nx = x.m_signExponent >> 15;
    const bool ny = (y.m_signExponent >> 15) != subtract;
    const bool yLarger = (U128{ex} << 64 | x.m_significand) < (U128{ey} << 64 | y.m_significand);
    const unsigned ea = yLarger ? ey : ex;
    const unsigned eb = yLarger ? ex : ey;
    const std::uint64_t ma = yLarger ? y.m_significand : x.m_significand;
    const std::uint64_t mb = yLarger ? x.m_significand : y.m_significand;
    const unsigned shift = ea - eb;
    // Both normal: exponent fields from 1 to 0x7FFE and both integer bits.
    if (eb == 0 || ea == extended_detail::MaxExponent || !((ma & mb) >> 63) || shift >= 64)
        return AddOthers(x, y, subtract);
    const bool negative = yLarger ? ny : nx;
    const std::uint64_t whole = mb >> shift;
    const std::uint64_t fallen = shift ? mb << (64 - shift) : 0;
    if (nx == ny) {
        const std::uint64_t sum = ma + whole;
        if (sum >= ma)
            return RoundNormalised(negative, ea, sum, fallen);
        // Carried: one place down, exactly, as the fallen bits end in a zero.
        return RoundNormalised(negative, ea + 1, sum >> 1 | extended_detail::IntegerBit, sum << 63 | fallen >> 1);
    }
    const std::uint64_t difference = ma - whole - (fallen != 0);
    const std::uint64_t rest = 0 - fallen;
    if (difference >> 63)
        return RoundNormalised(negative, ea, difference, rest);
    if (difference >> 62) // one place up, exactly, as the rest ends in a zero
        return RoundNormalised(negative, ea - 1, difference << 1 | rest >> 63, rest << 1);
    extended_detail::U128 m = extended_detail::U128{difference} << 64 | rest;
    if (m == 0)
        return {};
    const int lead = extended_detail::LeadingZeros(m);
    m <<= lead;
    return RoundNormalised(negative, ea - lead, static_cast<std::uint64_t>(m >> 64), static_cast<std::uint64_t>(m));
}

constexpr PortableExtended PortableExtended::AddOthers(PortableExtended x, PortableExtended y, bool subtract)
{
    using extended_detail::Parts;
    using extended_detail::U128;
    Parts a = x.TakenApart();
    Parts b = y.TakenApart();
    if (a.Kind == Parts::NaN || b.Kind == Parts::NaN)
        return EitherNaN(x, y);
    b.Negative ^= subtract;
    if (a.Kind == Parts::Infinite)
        return b.Kind == Parts::Infinite && a.Negative != b.Negative ? Indefinite() : x;
    if (b.Kind == Parts::Infinite)
        return subtract ? -y : y;
    if (a.Kind == Parts::Zero && b.Kind == Parts::Zero)
        return FromBits(a.Negative && b.Negative ? 0x8000 : 0, 0);
    if (a.Kind == Parts::Zero)
        return Round(b.Negative, b.Exponent, b.Significand);
    if (b.Kind == Parts::Zero)
        return Round(a.Negative, a.Exponent, a.Significand);
    if (a.Exponent < b.Exponent || (a.Exponent == b.Exponent && a.Significand < b.Significand)) {
        const Parts t = a;
        a = b;
        b = t;
    }
    // Both significands one bit below the top of 128, the smaller shifted to
    // the larger's exponent with whatever falls off kept as a sticky bit:
    // more than enough guard bits for one rounding.
    const U128 big = U128{a.Significand} << 63;
    U128 small = U128{b.Significand} << 63;
    const int shift = a.Exponent - b.Exponent;
    if (shift >= 127)
        small = 1;
    else if (shift > 0)
        small = small >> shift | ((small & ((U128{1} << shift) - 1)) != 0);
    const U128 m = a.Negative == b.Negative ? big + small : big - small;
    if (m == 0)
        return {};
    return Round(a.Negative, a.Exponent - 63, m);
}

[[gnu::always_inline]] constexpr PortableExtended operator*(PortableExtended x, PortableExtended y)
{
    using extended_detail::Parts;
    using extended_detail::U128;
    if (PortableExtended::BothNormal(x, y)) {
        const int ea = x.m_signExponent & extended_detail::MaxExponent;
        const int eb = y.m_signExponent & extended_detail::MaxExponent;
        const bool negative = (x.m_signExponent ^ y.m_signExponent) >> 15;
        return PortableExtended::RoundTopTwo(negative, ea + eb - extended_detail::Bias + 1,
                                             U128{x.m_significand} * y.m_significand);
    }
    return PortableExtended::MultiplyOthers(x, y);
}

constexpr PortableExtended PortableExtended::MultiplyOthers(PortableExtended x, PortableExtended y)
{
    using extended_detail::Parts;
    using extended_detail::U128;
    const Parts a = x.TakenApart();
    const Parts b = y.TakenApart();
    if (a.Kind == Parts::NaN || b.Kind == Parts::NaN)
        return PortableExtended::EitherNaN(x, y);
    const bool negative = a.Negative != b.Negative;
    if (a.Kind == Parts::Infinite || b.Kind == Parts::Infinite) {
        if (a.Kind == Parts::Zero || b.Kind == Parts::Zero)
            return PortableExtended::Indefinite();
        return PortableExtended::FromBits(negative ? 0xFFFF : 0x7FFF, extended_detail::IntegerBit);
    }
    if (a.Kind == Parts::Zero || b.Kind == Parts::Zero)
        return PortableExtended::FromBits(negative ? 0x8000 : 0, 0);
    return PortableExtended::Round(negative, a.Exponent + b.Exponent, U128{a.Significand} * b.Significand);
}

constexpr PortableExtended operator/(PortableExtended x, PortableExtended y)
{
    using extended_detail::Parts;
    if (PortableExtended::BothNormal(x, y)) {
        const bool negative = (x.m_signExponent ^ y.m_signExponent) >> 15;
        const int apart =
            (x.m_signExponent & extended_detail::MaxExponent) - (y.m_signExponent & extended_detail::MaxExponent);
        if (y.m_significand == extended_detail::IntegerBit) // by a power of two: exact in the normal range
            return PortableExtended::RoundNormalised(negative, apart + extended_detail::Bias, x.m_significand, 0);
        return PortableExtended::Quotient(negative, apart, x.m_significand, y.m_significand);
    }
    const Parts a = x.TakenApart();
    const Parts b = y.TakenApart();
    if (a.Kind == Parts::NaN || b.Kind == Parts::NaN)
        return PortableExtended::EitherNaN(x, y);
    const bool negative = a.Negative != b.Negative;
    const auto zero = PortableExtended::FromBits(negative ? 0x8000 : 0, 0);
    const auto infinity = PortableExtended::FromBits(negative ? 0xFFFF : 0x7FFF, extended_detail::IntegerBit);
    if (a.Kind == b.Kind && (a.Kind == Parts::Infinite || a.Kind == Parts::Zero))
        return PortableExtended::Indefinite();
    if (a.Kind == Parts::Infinite || b.Kind == Parts::Zero)
        return infinity;
    if (a.Kind == Parts::Zero || b.Kind == Parts::Infinite)
        return zero;
    return PortableExtended::Quotient(negative, a.Exponent - b.Exponent, a.Significand, b.Significand);
}

constexpr PortableExtended PortableExtended::Quotient(bool negative, int exponent, std::uint64_t a, std::uint64_t b)
{
    using extended_detail::U128;
    // A quotient of 65 bits and its remainder: the 65th bit rounds, the
    // remainder says whether anything lies below it.
    const U128 n = U128{a} << 64;
    U128 q = n / b;
    U128 r = n - q * b;
    exponent -= 64;
    if (!(q >> 64)) {
        r <<= 1;
        q <<= 1;
        if (r >= b) {
            r -= b;
            q |= 1;
        }
        --exponent;
    }
    return RoundNormalised(negative, exponent + 64 + extended_detail::Bias, static_cast<std::uint64_t>(q >> 1),
                           static_cast<std::uint64_t>(q) << 63 | (r != 0));
}

constexpr std::partial_ordering operator<=>(PortableExtended x, PortableExtended y)
{
    using extended_detail::Parts;
    using extended_detail::U128;
    if (PortableExtended::BothNormal(x, y)) { // by sign, then exponent field and significand
        const bool negative = x.m_signExponent >> 15;
        if (negative != (y.m_signExponent >> 15))
            return negative ? std::partial_ordering::less : std::partial_ordering::greater;
        const auto key = [](PortableExtended v) {
            return U128{static_cast<unsigned>(v.m_signExponent & extended_detail::MaxExponent)} << 64 | v.m_significand;
        };
        return negative ? key(y) <=> key(x) : key(x) <=> key(y);
    }
    const Parts a = x.TakenApart();
    const Parts b = y.TakenApart();
    if (a.Kind == Parts::NaN || b.Kind == Parts::NaN)
        return std::partial_ordering::unordered;
    if (a.Kind == Parts::Zero && b.Kind == Parts::Zero)
        return std::partial_ordering::equivalent;
    // Magnitudes in order of (kind, exponent, significand), then signs.
    const auto key = [](const Parts &p) {
        const int rank = p.Kind == Parts::Zero ? 0 : p.Kind == Parts::Finite ? 1 : 2;
        return std::pair<int, std::pair<int, std::uint64_t>>{rank, {p.Exponent, p.Significand}};
    };
    const bool aNegative = a.Negative && a.Kind != Parts::Zero;
    const bool bNegative = b.Negative && b.Kind != Parts::Zero;
    if (aNegative != bNegative)
        return aNegative ? std::partial_ordering::less : std::partial_ordering::greater;
    const std::partial_ordering magnitude = key(a) <=> key(b);
    return aNegative ? 0 <=> magnitude : magnitude;
}

} // namespace render
