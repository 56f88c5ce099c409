// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "PortableExtended.h"

#include <array>
#include <cmath>
#include <utility>

namespace render {

namespace {

using extended_detail::Parts;
using extended_detail::U128;

constexpr U128 Words(std::uint64_t high, std::uint64_t low)
{
    return U128{high} << 64 | low;
}

// A working real of 128 bits: ±M * 2^E, M normalised (top bit set) or zero.
// Sine, cosine and arctangent are formed in it, losing a few units of its
// last place, and rounded once to the extended format at the end.
struct Wide {
    U128 M;
    int E;
    bool Negative;
};

constexpr Wide HalfPi{Words(0xc90fdaa22168c234, 0xc4c6628b80dc1cd1), -127, false};
constexpr Wide Pi{HalfPi.M, -126, false};

// The bits of 2/pi after the binary point, 64 a word, enough for every
// exponent of the format.
constexpr std::uint64_t TwoOverPi[] = {
    0xa2f9836e4e441529, 0xfc2757d1f534ddc0, 0xdb6295993c439041, 0xfe5163abdebbc561,
    0xb7246e3a424dd2e0, 0x06492eea09d1921c, 0xfe1deb1cb129a73e, 0xe88235f52ebb4484,
    0xe99c7026b45f7e41, 0x3991d639835339f4, 0x9c845f8bbdf9283b, 0x1ff897ffde05980f,
    0xef2f118b5a0a6d1f, 0x6d367ecf27cb09b7, 0x4f463f669e5fea2d, 0x7527bac7ebe5f17b,
    0x3d0739f78a5292ea, 0x6bfb5fb11f8d5d08, 0x56033046fc7b6bab, 0xf0cfbc209af4361d,
    0xa9e391615ee61b08, 0x6599855f14a06840, 0x8dffd8804d732731, 0x06061556ca73a8c9,
    0x60e27bc08c6b47c4, 0x19c367cddce8092a, 0x8359c4768b961ca6, 0xddaf44d15719053e,
    0xa5ff07053f7e33e8, 0x32c2de4f98327dbb, 0xc33d26ef6b1e5ef8, 0x9f3a1f35caf27f1d,
    0x87f121907c7c246a, 0xfa6ed5772d30433b, 0x15c614b59d19c3c2, 0xc4ad414d2c5d000c,
    0x467d862d71e39ac6, 0x9b0062337cd2b497, 0xa7b4d55537f63ed7, 0x1810a3fc764d2a9d,
    0x64abd770f87c6357, 0xb07ae715175649c0, 0xd9d63b3884a7cb23, 0x24778ad623545ab9,
    0x1f001b0af1dfce19, 0xff319f6a1e666157, 0x9947fbacd87f7eb7, 0x652289e83260bfe6,
    0xcdc4ef09366cd43f, 0x5dd7de16de3b5892, 0x9bde2822d2e88628, 0x4d58e232cac616e3,
    0x08cb7de050c017a7, 0x1df35be01834132e, 0x6212830148835b8e, 0xf57fb0adf2e91e43,
    0x4a48d36710d8ddaa, 0x425faece616aa428, 0x0ab499d3f2a6067f, 0x775c83c2a3883c61,
    0x78738a5a8cafbdd7, 0x6f63a62dcbbff4ef, 0x818d67c12645ca55, 0x36d9cad2a8288d61,
    0xc277c9121426049b, 0x4612c459c444c5c8, 0x91b24df31700ad43, 0xd4e5492910d5fdfc,
    0xbe00cc941eeece70, 0xf53e1380f1ecc3e7, 0xb328f8c79405933e, 0x71c1b3092ef3450b,
    0x9c12887b20ab9fb5, 0x2ec292472f327b6d, 0x550c90a7721fe76b, 0x96cb314a1679e279,
    0x4189dff49794e884, 0xe6e29731996bed88, 0x365f5f0efdbbb49a, 0x486ca46742727132,
    0x5d8db8159f09e5bc, 0x25318d3974f71c05, 0x30010c0d68084b58, 0xee2c90aa4702e774,
    0x24d6bda67df77248, 0x6eef169fa6948ef6, 0x91b45153d1f20acf, 0x3398207e4bf56863,
    0xb25f3edd035d407f, 0x8985295255c06437, 0x10d86d324832754c, 0x5bd4714e6e5445c1,
    0x090b69f52ad56614, 0x9d072750045ddb3b, 0xb4c576ea17f9877d, 0x6b49ba271d296996,
    0xacccc65414ad6ae2, 0x9089d98850722cbe, 0xa4049407777030f3, 0x27fc00a871ea49c2,
    0x663de06483dd9797, 0x3fa3fd94438c860d, 0xde41319d39928c70, 0xdde7b7173bdf082b,
    0x3715a0805c93805a, 0x921110d8e80faf80, 0x6c4bffdb0f903876, 0x185915a562bbcb61,
    0xb989c7bd401004f2, 0xd2277549f6b6ebbb, 0x22dbaa140a2f2689, 0x768364333b091a94,
    0x0eaa3a51c2a31dae, 0xedaf12265c4dc26d, 0x9c7a2d9756c0833f, 0x03f6f0098c402b99,
    0x316d07b43915200c, 0x5bc3d8c492f54bad, 0xc6a5ca4ecd37a736, 0xa9e69492ab6842dd,
    0xde6319ef8c76528b, 0x6837dbfcaba1ae31, 0x15dfa1ae00dafb0c, 0x664d64b705ed3065,
    0x29bf56573aff47b9, 0xf96af3be75df9328, 0x3080abf68c6615cb, 0x040622fa1de4d9a4,
    0xb33d8f1b5709cd36, 0xe9424ea4be13b523, 0x331aaaf0a8654fa5, 0xc1d20f3f0bcd785b,
    0x76f923048b7b7217, 0x8953a6c6e26e6f00, 0xebef584a9bb7dac4, 0xba66aacfcf761d02,
    0xd12df1b1c1998c77, 0xadc3da4886a05df7, 0xf480c62ff0ac9aec, 0xddbc5c3f6dded01f,
    0xc790b6db2a3a25a3, 0x9aaf009353ad0457, 0xb6b42d297e804ba7, 0x07da0eaa76a1597b,
    0x2a12162db7dcfde5, 0xfafedb89fdbe896c, 0x76e4fca90670803e, 0x156e85ff87fd073e,
    0x2833676186182aea, 0xbd4dafe7b36e6d8f, 0x3967955bbf3148d7, 0x8416df30432dc735,
    0x6125ce70c9b8cb30, 0xfd6cbfa200a4e46c, 0x05a0dd5a476f21d2, 0x1262845cb9496170,
    0xe0566b0152993755, 0x50b7d51ec4f1335f, 0x6e13e4305da92e85, 0xc3b21d3632a1a4b7,
    0x08d4b1ea21f716e4, 0x698f77ff2780030c, 0x2d408da0cd4f99a5, 0x20d3a2b30a5d2f42,
    0xf9b4cbda11d0be7d, 0xc1db9bbd17ab81a2, 0xca5c6a0817552e55, 0x0027f0147f8607e1,
    0x640b148d4196debe, 0x872afddab6256b34, 0x897bfef3059ebfb9, 0x4f6a68a82a4a5ac4,
    0x4fbcf82d985ad795, 0xc7f48d4d0da63a20, 0x5f57a4b13f149538, 0x800120cc86dd71b6,
    0xdec9f560bf11654d, 0x6b0701acb08cd0c0, 0xb24855510efb1ec3, 0x72953b06a33540c0,
    0x7bdc06cc45e0fa29, 0x4ec8cad641f3e8de, 0x647cd8649b31bed9, 0xc397a4d45877c5e3,
    0x6913daf03c3aba46, 0x18465f7555f5bdd2, 0xc6926e5d2eaced44, 0x0e423e1c87c461e9,
    0xfd29f3d6e7ca7c22, 0x35916fc5e0088dd7, 0xffe26a6ec6fdb0c1, 0x0893745d7cb2ad6b,
    0x9d6ecd7b723e6a11, 0xc6a9cff7df7329ba, 0xc9b55100b70db2e2, 0x24ba74607de58ad8,
    0x742c150d0c188194, 0x667e162901767a9f, 0xbefdfdef4556367e, 0xd913d9ecb9ba8bfc,
    0x97c427a831c36ef1, 0x36c59456a8d8b5a8, 0xb40ecccf2d891234, 0x576f89562ce3ce99,
    0xb920d6aa5e6b9c2a, 0x3ecc5f114a0bfdfb, 0xf4e16d3b8e2c86e2, 0x84d4e9a9b4fcd1ee,
    0xefc9352e61392f44, 0x2138c8d91b0afc81, 0x6a4afbd81c2f84b4, 0x538c994ecc2254dc,
    0x552ad6c6c096190b, 0xb8701a649569605a, 0x26ee523f0f117f11, 0xb5f4f5cbfc2dbc34,
    0xeebc34cc5de8605e, 0xdd9b8e67ef3392b8, 0x17c99b5861bc57e1, 0xc68351103ed84871,
    0xdddd1c2da118af46, 0x2c21d7f359987ad9, 0xc0549efa864ffc06, 0x56ae79e536228922,
    0xad38dc9367aae855, 0x3826829be7caa40d, 0x51b133990ed7a948, 0x0569f0b265a7887f,
    0x974c8836d1f9b392, 0x214a827b21cf98dc, 0x9f405547dc3a74e1, 0x42eb67df9dfe5fd4,
    0x5ea4677b7aacbaa2, 0xf65523882b55ba41, 0x086e59862a218347, 0x39e6e389d49ee540,
    0xfb49e956ffca0f1c, 0x8a59c52bfa94c5c1, 0xd3cfc50fae5adb86, 0xc5476243853b8621,
    0x94792c8761107b4c, 0x2a1a2c8012bf4390, 0x2688893c78e4c4a8, 0x7bdbe5c23ac4eaf4,
    0x268a67f7bf920d2b, 0xa365b1933d0b7cbd, 0xdc51a463dd27dde1, 0x6919949a9529a828,
    0xce68b4ed09209f44, 0xca984e638270237c, 0x7e32b90f8ef5a7e7, 0x561408f1212a9db5,
    0x4d7e6f5119a5abf9, 0xb5d6df8261dd9602, 0x36169f3ac4a1a283, 0x6ded727a8d39a9b8,
    0x825c326b5b2746ed, 0x34007700d255f4fc, 0x4d59018071e0e13f, 0x89b295f364a8f1ae
};

// arctan(j/16) for j = 1 to 16.
constexpr Wide ArcTanOfSixteenths[] = {
    {Words(0xffaaddb967ef4e36, 0xcb2792dc0e2e0d51), -132, false},
    {Words(0xfeadd4d5617b6e32, 0xc897989f3e888ef8), -131, false},
    {Words(0xbdcbda5e72d81134, 0x7b0b4f881c9c7488), -130, false},
    {Words(0xfadbafc96406eb15, 0x6dc79ef5f7a217e6), -130, false},
    {Words(0x9b13b9b83f5e5e69, 0xc5abb498d27af328), -129, false},
    {Words(0xb7b0ca0f26f78473, 0x8aa32122dcfe4483), -129, false},
    {Words(0xd327761e611fe5b6, 0x427c95e9001e7136), -129, false},
    {Words(0xed63382b0dda7b45, 0x6fe445ecbc3a8d03), -129, false},
    {Words(0x832bf4a6d9867e2a, 0x4b6a09cb61a515c1), -128, false},
    {Words(0x8f005d5ef7f59f9b, 0x5c835e1665c43748), -128, false},
    {Words(0x9a2f80e671bdda20, 0x4226f8e2204ff3bd), -128, false},
    {Words(0xa4bc7d1934f70924, 0x19a87f2a457dac9f), -128, false},
    {Words(0xaeac4c38b4d8c080, 0x14725e2f3e52070a), -128, false},
    {Words(0xb8053e2bc2319e73, 0xcb2da55210a4443d), -128, false},
    {Words(0xc0ce85b8ac526640, 0x89dd62c46e92fa25), -128, false},
    {HalfPi.M, -128, false},
};

// The high half of a 256-bit product.
constexpr U128 MulHigh(U128 a, U128 b)
{
    const auto a1 = static_cast<std::uint64_t>(a >> 64), a0 = static_cast<std::uint64_t>(a);
    const auto b1 = static_cast<std::uint64_t>(b >> 64), b0 = static_cast<std::uint64_t>(b);
    const U128 high = U128{a1} * b1;
    const U128 cross1 = U128{a1} * b0;
    const U128 cross0 = U128{a0} * b1;
    const U128 low = U128{a0} * b0;
    const U128 middle = (cross1 & ~std::uint64_t{0}) + (cross0 & ~std::uint64_t{0}) + (low >> 64);
    return high + (cross1 >> 64) + (cross0 >> 64) + (middle >> 64);
}

constexpr Wide Normalised(U128 m, int e, bool negative)
{
    if (m == 0)
        return {0, 0, negative};
    const int shift = extended_detail::LeadingZeros(m);
    return {m << shift, e - shift, negative};
}

// Normalised for the product of two normalised factors, whose top bit is in
// one of the top two places.
constexpr Wide NormalisedProduct(U128 m, int e, bool negative)
{
    if (m >> 127)
        return {m, e, negative};
    if (m >> 126)
        return {m << 1, e - 1, negative};
    return Normalised(m, e, negative);
}

constexpr Wide Mul(Wide a, Wide b)
{
    return NormalisedProduct(MulHigh(a.M, b.M), a.E + b.E + 128, a.Negative != b.Negative);
}

constexpr Wide Add(Wide a, Wide b)
{
    if (a.M == 0)
        return b;
    if (b.M == 0)
        return a;
    if (a.E < b.E || (a.E == b.E && a.M < b.M)) {
        const Wide t = a;
        a = b;
        b = t;
    }
    const int shift = a.E - b.E;
    const U128 small = shift >= 128 ? 0 : b.M >> shift;
    if (a.Negative != b.Negative)
        return Normalised(a.M - small, a.E, a.Negative);
    const U128 sum = a.M + small;
    if (sum < a.M) // carried out of the top
        return {sum >> 1 | U128{1} << 127, a.E + 1, a.Negative};
    return {sum, a.E, a.Negative};
}

constexpr Wide Negated(Wide a)
{
    a.Negative = !a.Negative;
    return a;
}

// 1/d: a 64-bit quotient, then one Newton step.
Wide Reciprocal(Wide d)
{
    const U128 top = U128{static_cast<std::uint64_t>(d.M >> 64)} + 1;
    const Wide r0 = Normalised(~U128{0} / top, -192 - d.E, d.Negative);
    const Wide two{U128{1} << 127, -126, false};
    return Mul(r0, Add(two, Negated(Mul(d, r0))));
}

Wide FromParts(const Parts &p)
{
    return {U128{p.Significand} << 64, p.Exponent - 64, p.Negative};
}

PortableExtended Rounded(Wide w)
{
    if (w.M == 0)
        return PortableExtended::FromBits(w.Negative ? 0x8000 : 0, 0);
    return PortableExtended::Round(w.Negative, w.E, w.M);
}

// The square of r (below 1) as a fraction of 2^128.
constexpr U128 SquareFraction(Wide r)
{
    if (r.M == 0)
        return 0;
    const int shift = -(2 * r.E + 256);
    return shift >= 128 ? 0 : MulHigh(r.M, r.M) >> shift;
}

// 1 - z * s for z * s in (0, 1), as a working real.
constexpr Wide OneLess(U128 z, U128 s)
{
    const U128 p = MulHigh(z, s);
    return p == 0 ? Wide{U128{1} << 127, -127, false} : Wide{U128{0} - p, -128, false};
}

template <std::size_t N>
constexpr auto FactorialTerms(unsigned first)
{
    // 1/first!, 1/(first + 2)!, ... as fractions of 2^128.
    std::array<U128, N> c{};
    U128 f = 1;
    for (unsigned k = 2; k <= first; ++k)
        f *= k;
    for (unsigned n = 0; n < N; ++n) {
        if (n)
            f *= U128{first + 2 * n - 1} * (first + 2 * n);
        c[n] = ~U128{0} / f;
    }
    return c;
}

// 1/3!, 1/5!, ... and 1/2!, 1/4!, ...: sin r = r (1 - z S(z)) and
// cos r = 1 - z C(z) with z = r^2, to 2^-128 for |r| up to pi/4.
constexpr auto SineTerms = FactorialTerms<16>(3);
constexpr auto CosineTerms = FactorialTerms<16>(2);

// 1/3, 1/5, ...: arctan u = u (1 - z A(z)) with z = u^2, to 2^-128 for |u|
// up to 1/32.
constexpr auto ArcTanTerms = [] {
    std::array<U128, 14> c{};
    for (std::size_t n = 0; n < c.size(); ++n)
        c[n] = ~U128{0} / (2 * n + 3);
    return c;
}();

// The sum of (-1)^n z^n c[n], all fractions of 2^128, by Horner's rule;
// every partial sum stays positive, as the terms fall.
template <std::size_t N>
constexpr U128 Series(U128 z, const std::array<U128, N> &c)
{
    U128 sum = c[N - 1];
    for (std::size_t n = N - 1; n-- > 0;)
        sum = c[n] - MulHigh(z, sum);
    return sum;
}

// MulHigh without the product of the low halves and the carries of the
// middle ones: short by at most 3 * 2^-128 of the result's scale, far below
// what the tables' check allows for.
constexpr U128 MulHighShort(U128 a, U128 b)
{
    const auto a1 = static_cast<std::uint64_t>(a >> 64), a0 = static_cast<std::uint64_t>(a);
    const auto b1 = static_cast<std::uint64_t>(b >> 64), b0 = static_cast<std::uint64_t>(b);
    return U128{a1} * b1 + (U128{a1} * b0 >> 64) + (U128{a0} * b1 >> 64);
}

// The steps of the table below, and the fractions of 2^128 that the table's
// arithmetic works in: a real v in [0, 1) is v 2^128.
constexpr int StepBits = 8;
constexpr U128 One = ~U128{0}; // 1, short by 2^-128

// v w 2^-64, short by less than 2.
constexpr U128 MulHighBy64(U128 v, std::uint64_t w)
{
    return U128{static_cast<std::uint64_t>(v >> 64)} * w + (U128{static_cast<std::uint64_t>(v)} * w >> 64);
}

// The sine and cosine table's doubt: results within 2^-TableDoubt of a unit
// of a rounding midpoint are left to the longer paths.
constexpr int TableDoubt = 10;

constexpr U128 Fraction(Wide w)
{
    return w.M >> (-128 - w.E);
}

struct FixedSinCos {
    U128 Sin;
    U128 Cos;
};

// sin(j/256) and cos(j/256) for j = 0 to 201, which reaches past pi/4, from
// the long series, within 2^-126; as 64-bit words, high first, which load
// straight into registers.
constexpr auto Steps = [] {
    std::array<std::array<std::uint64_t, 4>, 202> steps{};
    for (unsigned j = 0; j < steps.size(); ++j) {
        const Wide r = Normalised(j, -StepBits, false);
        const U128 z = SquareFraction(r);
        const U128 sin = j ? Fraction(Mul(r, OneLess(z, Series(z, SineTerms)))) : 0;
        const U128 cos = j ? Fraction(OneLess(z, Series(z, CosineTerms))) : One;
        steps[j] = {static_cast<std::uint64_t>(sin >> 64), static_cast<std::uint64_t>(sin),
                    static_cast<std::uint64_t>(cos >> 64), static_cast<std::uint64_t>(cos)};
    }
    return steps;
}();

// The high half of a 64-bit product.
constexpr std::uint64_t MulHigh64(std::uint64_t a, std::uint64_t b)
{
    return static_cast<std::uint64_t>(U128{a} * b >> 64);
}

// v 2^-point rounded to the format, or false where that is within 2^-doubt
// of a unit of a midpoint, or v is below 2^64: the tables' results are
// closer than that to the exact values, and round as the full series do.
[[gnu::always_inline]] inline bool RoundedFraction(U128 v, int point, PortableExtended &rounded, int doubt = 24)
{
    const auto high = static_cast<std::uint64_t>(v >> 64);
    if (!high)
        return false;
    const int lead = std::countl_zero(high);
    const U128 m = v << (lead & 63); // below 64, said so for a shift of two words
    auto kept = static_cast<std::uint64_t>(m >> 64);
    const auto rest = static_cast<std::uint64_t>(m);
    const std::uint64_t guard = std::uint64_t{1} << (64 - doubt);
    if (rest - (extended_detail::IntegerBit - guard) <= 2 * guard)
        return false;
    int biased = extended_detail::Bias + 127 - point - lead;
    if (rest >> 63 && ++kept == 0) {
        kept = extended_detail::IntegerBit;
        ++biased;
    }
    rounded = PortableExtended::FromBits(static_cast<std::uint16_t>(biased), kept);
    return true;
}

// 1 - cos d and 1 - sin d / d for |d| at most 2^-8, d and both results as
// fractions of 2^128: 1 - cos d = z/2 - z^2 (1/24 - u) and
// 1 - sin d / d = z (1/6 - y), z = d^2, z^2 (1/24 - u) and y formed in 64
// bits from z 2^15. Within 2^-97 and 2^-99.
struct SmallTurn {
    U128 OneLessCos;
    U128 OneLessSinRatio;
};
[[gnu::always_inline]] inline SmallTurn Turn(U128 d)
{
    const U128 z = MulHighShort(d, d); // at most 2^-16
    const auto z15 = static_cast<std::uint64_t>(z >> 49);
    // u 2^24 = z15 (2^9/720 - z15 2^-6/8!), (1/24 - u) 2^4 = 2^4/24 - u 2^-20,
    // z^2 2^30 = z15^2, and y 2^21 = z15 (2^6/120 - z15 (2^-9/7! - z15 2^-24/9!)).
    constexpr auto scaled = [](int power, unsigned factorial) {
        return static_cast<std::uint64_t>((U128{1} << (64 + power)) / factorial);
    };
    constexpr std::uint64_t u1 = scaled(9, 720), u2 = scaled(-6, 40320), v = scaled(4, 24);
    constexpr std::uint64_t y1 = scaled(6, 120), y2 = scaled(-9, 5040), y3 = scaled(-24, 362880);
    constexpr U128 oneOver6 = One / 6;
    const std::uint64_t u = MulHigh64(z15, u1 - MulHigh64(z15, u2));
    const std::uint64_t y = MulHigh64(z15, y1 - MulHigh64(z15, y2 - MulHigh64(z15, y3)));
    return {(z >> 1) - (U128{MulHigh64(z15, z15)} * (v - (u >> 20)) >> 34),
            MulHighShort(z, oneOver6 - (U128{y} << 43))};
}

// sin r and cos r for r in [2^-24, pi/4 + 2^-9] (r as a fraction of 2^128,
// within 2^-113) from a = j/256 just below and d = r - a < 2^-8:
// sin(a + d) = sin a - sin a X + cos a sin d and
// cos(a + d) = cos a - cos a X - sin a sin d, with X = 1 - cos d =
// p - p^2 (1/6 - p (1/90 - p/2520)) for p = d^2/2, and sin d = d - d Y,
// Y = p/3 - p^2 (1/30 - p/630), X and Y in 64 bits from d 2^72. Within
// 2^-13 of a unit of each result.
[[gnu::always_inline]] inline FixedSinCos TableSinCos(U128 r)
{
    const auto rHigh = static_cast<std::uint64_t>(r >> 64);
    const auto &step = Steps[rHigh >> (64 - StepBits)];
    const U128 sinA = Words(step[0], step[1]), cosA = Words(step[2], step[3]);
    const U128 d = r & (One >> StepBits);
    // d 2^72, short by less than 1; then p 2^80 short by less than 2, and
    // X 2^80 and Y 2^81 within 4 of theirs.
    const auto d72 = static_cast<std::uint64_t>(d >> 56);
    const auto p = static_cast<std::uint64_t>(U128{d72} * d72 >> 65);
    const std::uint64_t p64 = p >> 16;
    const std::uint64_t pp = MulHigh64(p, p); // p^2 2^96
    constexpr auto over = [](unsigned n) { return static_cast<std::uint64_t>(One / n >> 64); }; // 2^64 / n
    const std::uint64_t x = p - (MulHigh64(pp, over(6) - MulHigh64(p64, over(90) - MulHigh64(p64, over(2520)))) >> 16);
    const std::uint64_t y = MulHigh64(p, over(3) << 1) - (MulHigh64(pp, over(30) - MulHigh64(p64, over(630))) >> 15);
    // d Y from d 2^72: short by less than Y 2^-72, which is d^2 2^-74.
    const U128 sinD = d - (U128{d72} * y >> 25);
    const U128 cosX = U128{step[2]} * x >> 16; // short by less than 2^-81
    return {sinA - (MulHighBy64(sinA, x) >> 16) + MulHighShort(cosA, sinD), cosA - cosX - MulHighShort(sinA, sinD)};
}

// The same rounded to the format; false where either could round otherwise.
[[gnu::always_inline]] inline bool FromTable(U128 r, PortableExtended &sin, PortableExtended &cos)
{
    const FixedSinCos t = TableSinCos(r);
    return RoundedFraction(t.Sin, 128, sin, TableDoubt) && RoundedFraction(t.Cos, 128, cos, TableDoubt);
}

// sin |r| and cos r for |r| in [2^-65, 2^-8) from the same series, the sine
// as |r| (1 - sin r / r); false where either could round otherwise.
[[gnu::always_inline]] inline bool FromSmallTurn(Wide r, PortableExtended &sin, PortableExtended &cos)
{
    if (r.E < -192)
        return false;
    const SmallTurn turn = Turn(r.M >> (-128 - r.E));
    if (turn.OneLessCos == 0) // cos r within 2^-126 of 1
        cos = 1;
    else if (!RoundedFraction(0 - turn.OneLessCos, 128, cos))
        return false;
    return RoundedFraction(MulHighShort(r.M, One - turn.OneLessSinRatio), -r.E, sin);
}

// n / d (d not zero, n below it) to 128 bits, as a fraction of 2^128.
constexpr U128 FractionOf(U128 n, U128 d)
{
    U128 q = 0;
    for (int i = 0; i < 128; ++i) {
        const bool carry = n >> 127;
        n <<= 1;
        q <<= 1;
        if (carry || n >= d) {
            n -= d;
            q |= 1;
        }
    }
    return q;
}

// arctan(j/128) for j = 0 to 128 as fractions of 2^128, from the nearest
// sixteenth: arctan(j/128) = arctan(k/16) + arctan u, u = (16 j - 128 k) /
// (2048 + j k), within 2^-125.
constexpr auto ArcTanSteps = [] {
    std::array<U128, 129> steps{};
    for (unsigned j = 1; j < steps.size(); ++j) {
        const unsigned k = (j + 4) / 8;
        const unsigned above = 16 * j, below = 128 * k;
        const Wide u = Normalised(FractionOf(above > below ? above - below : below - above, 2048 + j * k), -128,
                                  above < below);
        const U128 z = SquareFraction(u);
        const Wide sixteenth = k ? ArcTanOfSixteenths[k - 1] : Wide{0, 0, false};
        const Wide angle = Add(sixteenth, Mul(u, OneLess(z, Series(z, ArcTanTerms))));
        steps[j] = Fraction(angle);
    }
    return steps;
}();

// The angle of (large, small) from the x axis, small and large significands
// of which small 2^-apart is not above large (apart at most 8), then the
// other side of the diagonal and of the y axis where asked, from the nearest
// a = j/128 to t = small 2^-apart / large: arctan t = arctan a + arctan u,
// u = (t - a) / (1 + t a) from the exact numerator and denominator and a
// reciprocal by one Newton step from a double's, and arctan u =
// u (1 - z (1/3 - w)), z = u^2, w formed in 64 bits from z 2^15. Within
// 2^-94 of the exact angle, relatively; false where it could round
// otherwise than the full series, or t is below 1/256.
bool FromArcTanTable(std::uint64_t small, std::uint64_t large, int apart, bool swapped, bool behind,
                     PortableExtended &angle)
{
    // j from a double's estimate: it picks the step, the result does not depend on it.
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + 7 - apart) << 52);
    const double t = static_cast<double>(static_cast<std::int64_t>(small >> 11)) /
                     static_cast<double>(static_cast<std::int64_t>(large >> 11)) * scale;
    const auto j = static_cast<unsigned>(t + 0.5);
    if (j == 0 || j > 128)
        return false;
    const U128 shifted = U128{large} << apart;
    const U128 above = U128{small} << 7;
    const U128 below = shifted * j;
    const U128 numerator = above >= below ? above - below : below - above;
    const U128 denominator = (shifted << 7) + U128{small} * j;
    U128 atanU = 0; // arctan |u| as a fraction of 2^135
    if (numerator) {
        const int dLead = extended_detail::LeadingZeros(denominator);
        const U128 d = denominator << dLead;
        const auto dHigh = static_cast<std::uint64_t>(d >> 64);
        // 1/d' for d' = d 2^-128 in [1/2, 1), in 2^-126: a double's 53 bits, then 104.
        const auto q0 =
            static_cast<std::uint64_t>(0x1p115 / static_cast<double>(static_cast<std::int64_t>(dHigh >> 11)));
        const U128 product = U128{dHigh} * q0 + (U128{static_cast<std::uint64_t>(d)} * q0 >> 64); // d' q0 in 2^-126
        const U128 q = MulHighShort(U128{q0} << 64, (U128{1} << 127) - product) << 2;
        const int nLead = extended_detail::LeadingZeros(numerator);
        const U128 m = MulHighShort(numerator << nLead, q); // |u| 2^(128 - dLead + nLead - 2)
        const int shift = 9 + dLead - nLead;
        const U128 u = shift >= 0 ? m << shift : -shift >= 128 ? 0 : m >> -shift;
        const U128 z = MulHighShort(u, u) >> 14; // at most 2^-16
        const auto z15 = static_cast<std::uint64_t>(z >> 49);
        constexpr auto scaled = [](int power, unsigned divisor) {
            return static_cast<std::uint64_t>((U128{1} << (64 + power)) / divisor);
        };
        // w 2^17 = z15 (2^2/5 - z15 (2^-13/7 - z15 (2^-28/9 - z15 2^-43/11)))
        constexpr std::uint64_t w1 = scaled(2, 5), w2 = scaled(-13, 7), w3 = scaled(-28, 9), w4 = scaled(-43, 11);
        const std::uint64_t w = MulHigh64(z15, w1 - MulHigh64(z15, w2 - MulHigh64(z15, w3 - MulHigh64(z15, w4))));
        constexpr U128 oneOver3 = One / 3;
        atanU = u - MulHighShort(u, MulHighShort(z, oneOver3 - (U128{w} << 47)));
    }
    const U128 step = ArcTanSteps[j] >> 2;
    U128 sum = above >= below ? step + (atanU >> 9) : step - (atanU >> 9); // in 2^-126
    if (swapped)
        sum = (HalfPi.M >> 1) - sum;
    if (behind)
        sum = HalfPi.M - sum;
    return RoundedFraction(sum, 126, angle);
}

struct Reduced {
    int Quadrant;
    Wide R; // in [-pi/4, pi/4]
};

// |x| = significand * 2^e less the nearest multiple of pi/2, found from the
// product of the significand with the bits of 2/pi that matter at this
// exponent: those before give whole turns, those after less than 2^-250.
Reduced Reduce(std::uint64_t significand, int e)
{
    if (e <= -65) // below 1/2: nothing to take away
        return {0, {U128{significand} << 64, e - 64, false}};
    const int skipped = e > 2 ? (e - 2) / 64 * 64 : 0;
    const int word = skipped / 64;
    std::uint64_t p[9] = {}; // the product, low word first, and two words of zeros above
    U128 carry = 0;
    for (int i = 5; i >= 0; --i) {
        const U128 t = U128{significand} * TwoOverPi[word + i] + carry;
        p[5 - i] = static_cast<std::uint64_t>(t);
        carry = t >> 64;
    }
    p[6] = static_cast<std::uint64_t>(carry);
    // The product is x * 2/pi (mod 4) times 2^point, point from 319 to 448.
    const int point = skipped + 384 - e;
    const int top = point / 64, s = point % 64;
    const auto bits = [&p, s](int w) { // 64 bits of the product from bit 64 w + s up
        return s ? p[w] >> s | p[w + 1] << (64 - s) : p[w];
    };
    int quadrant = static_cast<int>(bits(top) & 3);
    std::uint64_t g[4] = {bits(top - 1), bits(top - 2), bits(top - 3), bits(top - 4)};
    const bool negative = g[0] >> 63;
    if (negative) { // past the half: count from the next quadrant, backwards
        quadrant = (quadrant + 1) & 3;
        bool borrow = true;
        for (int i = 3; i >= 0; --i) {
            g[i] = ~g[i] + (borrow ? 1 : 0);
            borrow = borrow && g[i] == 0;
        }
    }
    int first = 0;
    while (first < 4 && g[first] == 0)
        ++first;
    if (first == 4)
        return {quadrant, {0, 0, false}};
    const int shift = std::countl_zero(g[first]);
    const auto at = [&g](int i) { return i < 4 ? g[i] : std::uint64_t{0}; };
    U128 m = Words(at(first), at(first + 1));
    if (shift)
        m = m << shift | at(first + 2) >> (64 - shift);
    const Wide fraction{m, 64 * (3 - first) + 63 - shift - 127 - 256, negative};
    return {quadrant, Mul(fraction, HalfPi)};
}

// As Reduce, for |x| = significand * 2^e below 2^32, from three words of
// 2/pi: the fraction of a quarter turn comes short by less than x 2^-192,
// and |r| is formed as a fraction of 2^128 within 2^-124. Below 2^-8, |r|
// is formed as a working real instead, within 2^-120 of it, or left zero
// where the fraction's bits do not reach that far. Below 1/2, r is x.
struct FixedReduced {
    int Quadrant;
    bool Negative;
    U128 R;
    Wide Small;
};
FixedReduced ReduceShort(std::uint64_t significand, int e)
{
    if (e <= -65) {
        const U128 r = e < -128 ? 0 : U128{significand} << (e + 128);
        return {0, false, r, {U128{significand} << 64, e - 64, false}};
    }
    // The product with 2/pi's first 192 bits, x 2/pi 2^(192 - e), to its
    // third word from the top: the top word holds e + 64 bits before the
    // point, 0 to 32.
    const U128 p0 = U128{significand} * TwoOverPi[0];
    const U128 p1 = U128{significand} * TwoOverPi[1];
    const U128 p2 = U128{significand} * TwoOverPi[2];
    const U128 middle = (p2 >> 64) + static_cast<std::uint64_t>(p1);
    const U128 high = p0 + (p1 >> 64) + (middle >> 64);
    const auto w0 = static_cast<std::uint64_t>(high >> 64), w1 = static_cast<std::uint64_t>(high);
    const auto w2 = static_cast<std::uint64_t>(middle);
    const int whole = e + 64;
    const auto after = [whole](std::uint64_t a, std::uint64_t b) { return a << whole | (b >> 1) >> (63 - whole); };
    int quadrant = static_cast<int>((w0 >> 1) >> (63 - whole));
    U128 fraction = U128{after(w0, w1)} << 64 | after(w1, w2);
    const bool negative = fraction >> 127;
    if (negative) { // past the half: count from the next quadrant, backwards
        ++quadrant;
        fraction = ~fraction;
    }
    const U128 r = MulHighShort(fraction, HalfPi.M) << 1;
    if (r >> 120)
        return {quadrant & 3, negative, r, {}};
    // Near a multiple of pi/2: the fraction normalised with the bits below,
    // those of the product's lowest word too.
    const auto w3 = static_cast<std::uint64_t>(p2);
    U128 top = U128{after(w0, w1)} << 64 | after(w1, w2);
    U128 bottom = U128{after(w2, w3)} << 64 | w3 << whole;
    if (negative) {
        top = ~top + (bottom == 0);
        bottom = 0 - bottom;
    }
    const int lead = extended_detail::LeadingZeros(top); // 7 or more
    if (top == 0 || whole + lead > 71) // the fraction's error is x 2^-192 at most: too near to tell
        return {quadrant & 3, negative, 0, {}};
    const Wide f{top << lead | bottom >> (128 - lead), -128 - lead, false};
    return {quadrant & 3, negative, 0, Mul(f, HalfPi)};
}


// sin x and cos x from sin |r| and cos r, r's quadrant and the signs of r and x.
PortableSinCos InQuadrant(PortableExtended sin, PortableExtended cos, int quadrant, bool rNegative, bool xNegative)
{
    if (rNegative)
        sin = -sin;
    PortableExtended s, c;
    switch (quadrant) {
    case 0: s = sin; c = cos; break;
    case 1: s = cos; c = -sin; break;
    case 2: s = -sin; c = -cos; break;
    default: s = -cos; c = sin; break;
    }
    return {xNegative ? -s : s, c};
}

// pi/2 2^120, within 0.37 of it.
constexpr U128 QuarterTurn = (HalfPi.M + 64) >> 7;

// sin x and cos x for normal |x| in [2^-24, 2^7) from the table, r = |x| -
// k pi/2 formed in fixed point from |x| 2^120 and QuarterTurn, within
// k 0.37 2^-120 < 2^-114; false where |r| is below 2^-24, or either result
// is doubtful.
bool SinCosFewTurns(PortableExtended x, PortableSinCos &result)
{
    const int power = (x.SignExponent() & extended_detail::MaxExponent) - extended_detail::Bias;
    const std::uint64_t m = x.Significand();
    if (static_cast<unsigned>(power + 24) >= 31 || !(m & extended_detail::IntegerBit))
        return false;
    const std::uint64_t high = m >> (7 - power), low = m << (57 + power); // |x| 2^120
    // The nearest k, from |x| 2^56: off by one at most where |x| 2/pi is
    // within 2^-54 of a half, which leaves |r| within the table's reach.
    const std::uint64_t k = (MulHigh64(high, TwoOverPi[0]) + (std::uint64_t{1} << 55)) >> 56;
    U128 r = Words(high, low) - k * QuarterTurn; // modulo 2^128, where the small difference lies
    const bool negative = r >> 127;
    if (negative)
        r = 0 - r;
    PortableExtended sin, cos;
    if (!(r >> 96) || !FromTable(r << 8, sin, cos))
        return false;
    result = InQuadrant(sin, cos, static_cast<int>(k & 3), negative, x.SignExponent() >> 15);
    return true;
}

// sin x and cos x for |x| = significand 2^e below 2^32 from the table or,
// below 2^-8, the short series; false where the result is doubtful.
bool SinCosNear(std::uint64_t significand, int e, bool negative, PortableSinCos &result)
{
    const FixedReduced near = ReduceShort(significand, e);
    PortableExtended sin, cos;
    if (near.R >> 120) {
        if (!FromTable(near.R, sin, cos))
            return false;
    } else if (!near.Small.M || !FromSmallTurn(near.Small, sin, cos)) {
        return false;
    }
    result = InQuadrant(sin, cos, near.Quadrant, near.Negative, negative);
    return true;
}

// sin x and cos x after the exact reduction: from the table or the small
// turn's series, or else the full series.
[[gnu::noinline]] PortableSinCos SinCosAnywhere(std::uint64_t significand, int e, bool negative)
{
    const Reduced reduced = Reduce(significand, e);
    const Wide r{reduced.R.M, reduced.R.E, false};
    PortableExtended sin, cos;
    const bool fast = r.M != 0 && (r.E >= -135 ? FromTable(Fraction(r), sin, cos) : FromSmallTurn(r, sin, cos));
    if (!fast) {
        const U128 z = SquareFraction(r);
        sin = Rounded(Mul(r, OneLess(z, Series(z, SineTerms))));
        cos = Rounded(OneLess(z, Series(z, CosineTerms)));
    }
    return InQuadrant(sin, cos, reduced.Quadrant, reduced.R.Negative, negative);
}

PortableExtended ComputedSquareRoot(PortableExtended x)
{
    const Parts p = x.TakenApart();
    switch (p.Kind) {
    case Parts::NaN:
        return x + x;
    case Parts::Zero:
        return x;
    case Parts::Infinite:
        return p.Negative ? PortableExtended::Indefinite() : x;
    case Parts::Finite:
        break;
    }
    if (p.Negative)
        return PortableExtended::Indefinite();
    // sqrt(n * 2^k) with k even and n in [2^126, 2^128): the integer root r
    // has 64 bits, and since no root lies halfway it rounds up exactly when
    // n - r^2 > r.
    const int s = (p.Exponent & 1) ? 63 : 64;
    const U128 n = U128{p.Significand} << s;
    const int k = p.Exponent - s;
    const double estimate = std::sqrt(static_cast<double>(p.Significand) * (s == 64 ? 0x1p64 : 0x1p63)); // as of n
    U128 r = estimate >= 0x1p64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(estimate);
    r = (r + n / r) / 2;
    if (r > ~std::uint64_t{0})
        r = ~std::uint64_t{0};
    while (r * r > n)
        --r;
    while (n - r * r > 2 * r)
        ++r;
    if (n - r * r > r)
        ++r;
    return PortableExtended::Round(false, k / 2, r);
}

// Every argument that SinCosFewTurns leaves.
[[gnu::noinline]] PortableSinCos SinCosOthers(PortableExtended x)
{
    const Parts p = x.TakenApart();
    switch (p.Kind) {
    case Parts::NaN:
        return {x + x, x + x};
    case Parts::Infinite:
        return {PortableExtended::Indefinite(), PortableExtended::Indefinite()};
    case Parts::Zero:
        return {x, 1};
    case Parts::Finite:
        break;
    }
    PortableSinCos result;
    if (p.Exponent < -31 && SinCosNear(p.Significand, p.Exponent, p.Negative, result))
        return result;
    return SinCosAnywhere(p.Significand, p.Exponent, p.Negative);
}

PortableSinCos ComputedSinCos(PortableExtended x)
{
    PortableSinCos result;
    if (SinCosFewTurns(x, result))
        return result;
    return SinCosOthers(x);
}

PortableExtended ComputedArcTan2(PortableExtended y, PortableExtended x)
{
    const Parts a = y.TakenApart();
    const Parts b = x.TakenApart();
    if (a.Kind == Parts::NaN || b.Kind == Parts::NaN)
        return y + x; // the NaN, as addition hands it on
    const auto signed_ = [&a](Wide w) { return Rounded(a.Negative ? Negated(w) : w); };
    const Wide quarterPi{HalfPi.M, -128, false};
    if (a.Kind == Parts::Zero)
        return b.Negative ? signed_(Pi) : y;
    if (b.Kind == Parts::Zero)
        return signed_(HalfPi);
    if (a.Kind == Parts::Infinite) {
        if (b.Kind != Parts::Infinite)
            return signed_(HalfPi);
        return signed_(b.Negative ? Add(Pi, Negated(quarterPi)) : quarterPi);
    }
    if (b.Kind == Parts::Infinite)
        return b.Negative ? signed_(Pi) : PortableExtended::FromBits(a.Negative ? 0x8000 : 0, 0);

    // t = small / large in [0, 1]; arctan t = arctan(j/16) + arctan u with
    // j/16 the nearest sixteenth and u = (t - j/16) / (1 + t j/16), whose
    // numerator and denominator come exactly from the two significands.
    Parts small = a, large = b;
    const bool swapped = a.Exponent > b.Exponent || (a.Exponent == b.Exponent && a.Significand > b.Significand);
    if (swapped) {
        small = b;
        large = a;
    }
    small.Negative = large.Negative = false;
    const int apart = large.Exponent - small.Exponent;
    PortableExtended fast;
    if (apart <= 8 && FromArcTanTable(small.Significand, large.Significand, apart, swapped, b.Negative, fast))
        return a.Negative ? -fast : fast;
    int j = 0;
    if (apart < 6) {
        const U128 t = (U128{small.Significand} << 32) / large.Significand; // t * 2^32
        j = static_cast<int>(((t << 4 >> apart) + (U128{1} << 31)) >> 32);
    }
    Wide u, angle{0, 0, false};
    if (j == 0) {
        u = Mul(FromParts(small), Reciprocal(FromParts(large)));
    } else {
        const int base = small.Exponent - 4;
        const U128 s = U128{small.Significand} << 4;
        const U128 l = U128{large.Significand} << (apart + 4);
        const U128 sj = U128{small.Significand} * static_cast<unsigned>(j);
        const U128 lj = (U128{large.Significand} << apart) * static_cast<unsigned>(j);
        const Wide numerator = s >= lj ? Normalised(s - lj, base, false) : Normalised(lj - s, base, true);
        const Wide denominator = Normalised(l + sj, base, false);
        u = Mul(numerator, Reciprocal(denominator));
        angle = ArcTanOfSixteenths[j - 1];
    }
    const U128 z = SquareFraction(u);
    angle = Add(angle, Mul(u, OneLess(z, Series(z, ArcTanTerms))));
    if (swapped)
        angle = Add(HalfPi, Negated(angle));
    if (b.Negative)
        angle = Add(Pi, Negated(angle));
    return signed_(angle);
}

// The last results for a few hundred arguments, by the arguments' exact
// bits: a paint with the dial still asks for the same sines, cosines,
// arctangents and roots each time, hundreds of instructions apiece, where a
// look-up takes a few dozen. A hash of the bits picks a pair of slots, and
// a new result takes the place of the one used less lately, so that a
// paint at a new heading leaves the still dial's results in place. It
// decides nothing but speed: it hands back the bits the function gave.
template <std::size_t Arity, class Result, int PairBits>
class Memo {
    struct Pair {
        PortableExtended Held[2][Arity];
        Result Values[2];
    };

public:
    // Every slot starts out holding arguments of +0 and ofZeros, the
    // function's result for them.
    constexpr explicit Memo(Result ofZeros)
    {
        for (Pair &pair : m_pairs)
            pair.Values[0] = pair.Values[1] = ofZeros;
    }

    template <class Compute, class... Arguments>
    Result operator()(Compute compute, Arguments... arguments)
    {
        static_assert(sizeof...(Arguments) == Arity);
        std::uint64_t h = 0;
        ((h = (h ^ arguments.Significand() ^ std::uint64_t{arguments.SignExponent()} << 48) * 0x9e3779b97f4a7c15), ...);
        const auto i = static_cast<std::size_t>(h >> (64 - PairBits));
        Pair &pair = m_pairs[i];
        for (std::uint8_t k = 0; k < 2; ++k) {
            if (Holds(pair.Held[k], arguments...)) {
                m_older[i] = k ^ 1;
                return pair.Values[k];
            }
        }
        return Insert(pair, m_older[i], compute, arguments...);
    }

private:
    // Out of line, so that a look-up that finds its result saves no registers.
    template <class Compute, class... Arguments>
    [[gnu::noinline]] static Result Insert(Pair &pair, std::uint8_t &older, Compute compute, Arguments... arguments)
    {
        const std::uint8_t k = older;
        older = k ^ 1;
        PortableExtended *held = pair.Held[k];
        std::size_t n = 0;
        ((held[n++] = arguments), ...);
        Result &value = pair.Values[k];
        value = compute(arguments...);
        return value;
    }

    template <class... Arguments>
    static bool Holds(const PortableExtended *held, Arguments... arguments)
    {
        std::size_t n = 0;
        return ((held[n].SignExponent() == arguments.SignExponent() && held[n++].Significand() == arguments.Significand()) && ...);
    }

    std::array<Pair, std::size_t{1} << PairBits> m_pairs{};
    std::array<std::uint8_t, std::size_t{1} << PairBits> m_older{}; // which of each pair was used less lately
};

} // namespace

PortableExtended SquareRoot(PortableExtended x)
{
    // Initial-exec: the drawing is linked into programs, never loaded later,
    // so a thread's memos lie at a fixed offset, reached without a call.
    [[gnu::tls_model("initial-exec")]] constinit thread_local Memo<1, PortableExtended, 5> memo{0};
    return memo([](PortableExtended v) { return ComputedSquareRoot(v); }, x);
}

PortableSinCos SinCosOf(PortableExtended x)
{
    [[gnu::tls_model("initial-exec")]] constinit thread_local Memo<1, PortableSinCos, 8> memo{{0, 1}};
    return memo([](PortableExtended v) { return ComputedSinCos(v); }, x);
}

PortableExtended ArcTan2(PortableExtended y, PortableExtended x)
{
    [[gnu::tls_model("initial-exec")]] constinit thread_local Memo<2, PortableExtended, 5> memo{0};
    return memo([](PortableExtended a, PortableExtended b) { return ComputedArcTan2(a, b); }, y, x);
}

namespace {

std::int32_t Saturated(bool negative, U128 whole)
{
    if (negative)
        return whole >= U128{1} << 31 ? std::numeric_limits<std::int32_t>::min() : -static_cast<std::int32_t>(whole);
    return whole > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                             : static_cast<std::int32_t>(whole);
}

} // namespace

std::int32_t TruncateOthers(PortableExtended x)
{
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    const Parts p = x.TakenApart();
    switch (p.Kind) {
    case Parts::NaN:
        return lowest;
    case Parts::Zero:
        return 0;
    case Parts::Infinite:
        return p.Negative ? lowest : highest;
    case Parts::Finite:
        break;
    }
    if (p.Exponent >= 0)
        return p.Negative ? lowest : highest;
    return Saturated(p.Negative, p.Exponent <= -64 ? 0 : p.Significand >> -p.Exponent);
}

std::int32_t RoundHalfEvenOthers(PortableExtended x)
{
    const Parts p = x.TakenApart();
    if (p.Kind != Parts::Finite || p.Exponent >= 0)
        return Truncate(x);
    if (p.Exponent < -64)
        return 0; // below a half
    const U128 m = p.Significand;
    const int drop = -p.Exponent;
    U128 whole = m >> drop;
    const U128 rest = m & ((U128{1} << drop) - 1);
    const U128 half = U128{1} << (drop - 1);
    if (rest > half || (rest == half && (whole & 1)))
        ++whole;
    return Saturated(p.Negative, whole);
}

std::int32_t TruncateModulo(PortableExtended x, std::int32_t m)
{
    const Parts p = x.TakenApart();
    if (p.Kind == Parts::NaN || p.Kind == Parts::Infinite)
        return std::numeric_limits<std::int32_t>::min();
    if (p.Kind == Parts::Zero || p.Exponent <= -64)
        return 0;
    const auto modulus = static_cast<std::uint64_t>(m);
    std::uint64_t rest;
    if (p.Exponent < 0) {
        rest = (p.Significand >> -p.Exponent) % modulus;
    } else { // significand * 2^e, taken modulo m piece by piece
        rest = p.Significand % modulus;
        for (int i = 0; i < p.Exponent; ++i)
            rest = rest * 2 % modulus;
    }
    return p.Negative ? -static_cast<std::int32_t>(rest) : static_cast<std::int32_t>(rest);
}

} // namespace render
