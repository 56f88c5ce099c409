// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// The portable extended arithmetic against the x87 unit, bit for bit, and its
// sine, cosine and arctangent against MPFR's correctly rounded values.
#include "Extended.h"
#include "PortableExtended.h"

#include <QTest>

#include <mpfr.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using render::PortableExtended;

namespace {

using Native = long double;

// Copies the x87 unit's in-memory layout: eight bytes of significand, whose top bit is the
// explicit integer bit, then two bytes holding the sign above a 15-bit exponent. The value 1 is
// 3FFF and 8000000000000000. The remaining bytes of a long double are padding and are not read. It
// needs a target where long double is this format.
PortableExtended ToPortable(Native x)
{
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, &x, 8);
    std::memcpy(&signExponent, reinterpret_cast<const char *>(&x) + 8, 2);
    return PortableExtended::FromBits(signExponent, significand);
}

// The inverse of ToPortable: the same ten bytes go back unchanged, so a subnormal, a negative zero
// or a NaN reaches the unit with the bits the portable value had.
Native ToNative(PortableExtended x)
{
    Native n = 0;
    const std::uint64_t significand = x.Significand();
    const std::uint16_t signExponent = x.SignExponent();
    std::memcpy(&n, &significand, 8);
    std::memcpy(reinterpret_cast<char *>(&n) + 8, &signExponent, 2);
    return n;
}

// The sign and exponent as four hex digits, then the significand as sixteen, so that 1 reads
// 3fff:8000000000000000. Comparing these strings compares the bits, and a failed QCOMPARE prints
// both patterns. Unlike Same, it also tells one NaN from another.
QString Hex(PortableExtended x)
{
    return QString("%1:%2").arg(x.SignExponent(), 4, 16, QChar('0')).arg(x.Significand(), 16, 16, QChar('0'));
}

QString Hex(Native x)
{
    return Hex(ToPortable(x));
}

// Two results agree when their bits do, or when both are NaN.
bool Same(PortableExtended a, PortableExtended b)
{
    if (a.IsNaN() || b.IsNaN())
        return a.IsNaN() && b.IsNaN();
    // The bits are compared rather than the values, as -0 and +0 are equal in value but must be
    // told apart here.
    return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
}

// Units in the last place between two finite results of one sign.
std::uint64_t UlpsApart(PortableExtended a, PortableExtended b)
{
    const auto order = [](PortableExtended x) {
        const std::uint64_t magnitude = std::uint64_t{x.SignExponent() & 0x7FFFu} << 63 |
                                        (x.Significand() & ~(std::uint64_t{1} << 63));
        return x.SignExponent() & 0x8000 ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    };
    const std::int64_t d = order(a) - order(b);
    return d < 0 ? -d : d;
}

// Picks the operation for a data row. Sqrt reads only its first operand, so its rows pass a zero
// as the second.
enum class Op { Add, Sub, Mul, Div, Sqrt, Compare };

// The reference side: the compiler's long double arithmetic. Each operation, comparison included,
// gives a Native, so one check on the bits serves them all.
Native NativeOp(Op op, Native a, Native b)
{
    switch (op) {
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Mul: return a * b;
    case Op::Div: return a / b;
    case Op::Sqrt: return std::sqrt(a);
    // With a NaN on either side all three tests are false, and the NaN at the end stands for
    // unordered.
    case Op::Compare: return a < b ? -1 : a > b ? 1 : a == b ? 0 : NAN;
    }
    return 0;
}

// The counterpart of NativeOp, case for case. A new Op needs a case in both, with the same coding
// of the result, or the two would be compared on different terms.
PortableExtended PortableOp(Op op, PortableExtended a, PortableExtended b)
{
    switch (op) {
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Mul: return a * b;
    case Op::Div: return a / b;
    case Op::Sqrt: return SquareRoot(a);
    case Op::Compare: {
        const auto order = a <=> b;
        // An unordered result is neither below, above nor equal to zero, so it falls through to
        // the NaN, as in NativeOp. The whole numbers convert to PortableExtended because the last
        // branch has that type.
        return order < 0 ? -1 : order > 0 ? 1 : order == 0 ? 0 : PortableExtended(static_cast<double>(NAN));
    }
    }
    return {};
}

// MPFR at the format's precision and exponent range, subnormals included.
class Mpfr {
public:
    // MPFR keeps its exponent range as global state, not in each variable, so an object of this
    // class changes the range for the other MPFR calls made while it lives. Keep one alive at a
    // time: the destructor of a second would widen the range under the first.
    Mpfr()
    {
        // MPFR takes significands in [1/2, 1), so its exponents are one above the usual ones. The
        // least number is then 1/2 * 2^-16444 = 2^-16445, the format's smallest subnormal
        // (2^-16382 * 2^-63), and the largest lies just under 2^16384.
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
        // The list of variables is variadic and ends at a null pointer of type mpfr_ptr; a bare 0
        // could be passed with the wrong width. The 64 bits are the full significand, integer bit
        // included.
        mpfr_inits2(64, m_a, m_b, m_r, m_s, static_cast<mpfr_ptr>(nullptr));
        mpz_init(m_z);
    }
    ~Mpfr()
    {
        mpfr_clears(m_a, m_b, m_r, m_s, static_cast<mpfr_ptr>(nullptr));
        mpz_clear(m_z);
        // Leaves the widest range MPFR allows, not the range that was in force before the
        // constructor ran.
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }

    // mpfr_sin returns the ternary value, which tells on which side of the exact sine the rounded
    // one lies. Get needs it, so the call sits in Get's argument list. The order in which the
    // arguments are evaluated does not matter, as m_r is passed as a pointer and read only inside
    // Get.
    PortableExtended Sin(PortableExtended x) { Set(m_a, x); return Get(mpfr_sin(m_r, m_a, MPFR_RNDN), m_r); }
    PortableExtended Cos(PortableExtended x) { Set(m_a, x); return Get(mpfr_cos(m_r, m_a, MPFR_RNDN), m_r); }
    // Takes the ordinate first, as std::atan2 does. It uses both operand variables, where the sine
    // and cosine use m_a alone.
    PortableExtended ArcTan2(PortableExtended y, PortableExtended x)
    {
        Set(m_a, y);
        Set(m_b, x);
        return Get(mpfr_atan2(m_r, m_a, m_b, MPFR_RNDN), m_r);
    }

private:
    // Loads a finite value exactly, since 64 bits of precision hold any significand. Infinities
    // and NaNs must not come here: their exponent field would be read as an ordinary exponent.
    void Set(mpfr_t to, PortableExtended x)
    {
        const int biased = x.SignExponent() & 0x7FFF;
        // The significand is taken as an integer, 63 places above its true scale. For 1 that is
        // 2^63 * 2^(16383 - 16383 - 63) = 1. An exponent field of 0 has the scale of field 1,
        // which is what makes subnormals come out right.
        mpfr_set_uj_2exp(to, x.Significand(), (biased ? biased : 1) - 16383 - 63, MPFR_RNDN);
        // The sign is put on afterwards by negation, which also turns a zero into -0; the
        // arctangent's result depends on that sign.
        if (x.SignExponent() & 0x8000)
            mpfr_neg(to, to, MPFR_RNDN);
    }
    // Turns a finite result into the portable format. The ternary value must come from the very
    // call that produced the number in from.
    PortableExtended Get(int ternary, mpfr_t from)
    {
        // MPFR keeps 64 bits even for tiny results, where the format has fewer. This cuts them to
        // the subnormal's width, and the ternary value keeps the second rounding from undoing the
        // first: a result that only looks like a tie is still rounded to the correct side.
        mpfr_subnormalize(from, ternary, MPFR_RNDN);
        // Zero is handled apart because the integer m_z below has no negative zero, so the sign
        // would be lost.
        if (mpfr_zero_p(from))
            return PortableExtended::FromBits(mpfr_signbit(from) ? 0x8000 : 0, 0);
        // Splits the number exactly into an integer m_z times 2^e. At 64 bits of precision the
        // integer fits one unsigned long where that type has 64 bits. The sign is read before the
        // absolute value removes it.
        const long e = mpfr_get_z_2exp(m_z, from);
        const bool negative = mpz_sgn(m_z) < 0;
        mpz_abs(m_z, m_z);
        return PortableExtended::Round(negative, static_cast<int>(e), mpz_get_ui(m_z));
    }

    mpfr_t m_a, m_b, m_r, m_s;
    mpz_t m_z;
};

PortableExtended Bits(std::uint16_t signExponent, std::uint64_t significand)
{
    return PortableExtended::FromBits(signExponent, significand);
}

// The explicit integer bit of the significand. The format stores it, so each normal number,
// infinity or NaN built from raw bits must set it; zeros and ordinary subnormals have it clear.
constexpr std::uint64_t Top = std::uint64_t{1} << 63;

// Random operands: reals of every exponent, subnormals and specials now and
// then, and reals of the drawing's own sizes.
class Operands {
public:
    // The seed is fixed by each test, so a failing case comes back on the next run.
    explicit Operands(std::uint64_t seed) : m_random(seed) {}

    PortableExtended AnyReal()
    {
        // One draw decides both the sign (bit 0) and the kind (the six bits above it). Each of the
        // three special kinds thus comes up about once in 64, and the other 61 are normal numbers.
        const std::uint64_t r = m_random();
        const std::uint16_t sign = r & 1 ? 0x8000 : 0;
        switch (r >> 1 & 63) {
        // The exponent field stays 0. The shift by 0 to 63 places spreads the values over the
        // subnormal magnitudes; without it nearly all would lie close to the top of that range.
        case 0: return Bits(sign, m_random() >> (m_random() % 64)); // subnormal or zero
        case 1: return Bits(sign | 0x7FFF, Top | (r & 2 ? m_random() >> 2 : 0)); // infinity or NaN
        case 2: return Bits(sign, 0);
        // The exponent field runs from 1 to 0x7FFE, which leaves out both the subnormals' 0 and
        // the specials' 0x7FFF, so the result is a finite normal number.
        default: return Bits(sign | static_cast<std::uint16_t>(1 + m_random() % 0x7FFE), Top | m_random());
        }
    }
    // A real near another: the same exponent give or take 70, for sums that
    // cancel and round.
    PortableExtended Near(PortableExtended x)
    {
        // A zero, subnormal, infinity or NaN has no useful neighbourhood of exponents, so an
        // unrelated operand is drawn instead.
        const int biased = x.SignExponent() & 0x7FFF;
        if (biased == 0 || biased == 0x7FFF)
            return AnyReal();
        // The remainder 0 to 140 less 70 gives -70 to 70. Past 64 places the smaller operand lies
        // wholly below the larger one's last bit and can act only on the rounding. The clamp keeps
        // the exponent field that of a normal number.
        const int e = std::clamp(biased + static_cast<int>(m_random() % 141) - 70, 1, 0x7FFE);
        const std::uint64_t bits = m_random();
        // Half the time x's own significand is kept but for some low bits: the shift decides how
        // many may change, from 63 down to one. With equal exponents and opposite signs, a sum of
        // such a pair cancels most or all of its leading bits.
        const std::uint64_t significand = bits & 1 ? x.Significand() ^ (bits >> (bits % 64)) : bits;
        return Bits(static_cast<std::uint16_t>((m_random() & 1 ? 0x8000 : 0) | e), Top | significand);
    }
    // What the pass computes with: coordinates and radii, sines and cosines,
    // and angles up to the 32-bit headings' 3.7e7 radians.
    PortableExtended DrawingReal()
    {
        std::uniform_real_distribution<double> coordinate(-1000, 1000);
        std::uniform_real_distribution<double> unit(-1, 1);
        std::uniform_real_distribution<double> angle(-3.75e7, 3.75e7);
        // A value straight from a double leaves the lowest 11 of the 64 significand bits zero. The
        // product and the third are there to fill them, so that later steps have something to
        // round.
        switch (m_random() % 4) {
        case 0: return coordinate(m_random);
        case 1: return PortableExtended(unit(m_random)) * PortableExtended(unit(m_random));
        case 2: return angle(m_random);
        default: return PortableExtended(coordinate(m_random)) / 3;
        }
    }
    // Hands out the generator itself, not a copy. A draw made through it moves the sequence on, so
    // adding one changes the operands that follow.
    std::mt19937_64 &Engine() { return m_random; }

private:
    std::mt19937_64 m_random;
};

} // namespace

// Lets addColumn and QFETCH carry these types. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(Native)
Q_DECLARE_METATYPE(PortableExtended)

class TestPortableExtended : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each slot once for every row its _data slot adds, pairing the two by name. A
    // slot without such a partner runs once.
    void arithmetic_data();
    void arithmetic();
    void conversions_data();
    void conversions();
    void literals_data();
    void literals();
    void passIntermediates_data();
    void passIntermediates();
    void sinCosArcTan_data();
    void sinCosArcTan();
    void randomArithmetic_data();
    void randomArithmetic();
    void randomConversions();
    void fusedSteps();
    void randomSinCosArcTan_data();
    void randomSinCosArcTan();
    void repeatedArguments_data();
    void repeatedArguments();
    void manyRepeatedArguments();
};

void TestPortableExtended::arithmetic_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<Native>("a");
    QTest::addColumn<Native>("b");

    // Just above 2^64 neighbouring values are 2 apart, so adding 1 lands on a tie. From 2^64 the
    // tie goes down, as its significand is even; from 2^64 + 2, which is odd, it goes up to 2^64 +
    // 4.
    const Native two63 = 0x1p63L, two64 = 0x1p64L;
    QTest::newRow("sum halfway, to even below") << Op::Add << two64 << Native(1);
    QTest::newRow("sum halfway, to even above") << Op::Add << two64 + 2 << Native(1);
    QTest::newRow("sum just past halfway") << Op::Add << two64 << 1 + 0x1p-60L;
    // The addend's last bit, 2^-63, lies 127 places below the sum's top bit, yet it alone turns
    // the tie into a round up. An adder that dropped it would return 2^64.
    QTest::newRow("sum past halfway by its last bit only") << Op::Add << two64 << 1 + 0x1p-63L;
    QTest::newRow("difference below halfway by its last bit only") << Op::Sub << two64 + 4 << 1 + 0x1p-63L;
    // 2^64 - 1 has all 64 bits set and is odd, so the tie goes up to 2^64: the carry runs through
    // the whole significand and the exponent rises by one.
    QTest::newRow("sum carries into a new bit") << Op::Add << two64 - 1 << Native(0.5L);
    QTest::newRow("difference halfway, to even") << Op::Sub << Native(1) << 0x1p-65L;
    QTest::newRow("difference cancels to a whole") << Op::Sub << 284.75L << 0.75L;
    QTest::newRow("difference cancels entirely") << Op::Sub << 199.99L << 199.99L;
    QTest::newRow("negative zero from a sum") << Op::Add << Native(-0.0L) << Native(-0.0L);
    QTest::newRow("sticky far below") << Op::Sub << two63 << 0x1p-80L;
    // The product is 2^64 + 2^33 + 1, a tie that goes down to the even 2^64 + 2^33. The next row
    // gives 2^64 + 2^34 + 3, a tie between +2 and +4 that goes up.
    QTest::newRow("product halfway, to even") << Op::Mul << 0x1p32L + 1 << 0x1p32L + 1;
    QTest::newRow("product halfway, up to even") << Op::Mul << 0x1p32L + 3 << 0x1p32L + 1;
    QTest::newRow("product whole") << Op::Mul << 170.0L << 0.5L;
    QTest::newRow("product into subnormals") << Op::Mul << 0x1.8p-16000L << 0x1p-400L;
    QTest::newRow("product overflows") << Op::Mul << 0x1p16000L << 0x1p400L;
    QTest::newRow("product of zero and infinity") << Op::Mul << Native(0) << Native(INFINITY);
    QTest::newRow("quotient whole") << Op::Div << 1800.0L << 6.0L;
    QTest::newRow("quotient of a third") << Op::Div << Native(1) << Native(3);
    // The quotient is 1 + 1/(2^64 - 2), a hair more than 1 + 2^-64, the midpoint between 1 and the
    // next value. It must round up to 1 + 2^-63; a quotient cut short there would look like a tie
    // and give 1.
    QTest::newRow("quotient of nearly equal") << Op::Div << two64 - 1 << two64 - 2;
    QTest::newRow("quotient by zero") << Op::Div << Native(-1) << Native(0);
    QTest::newRow("quotient by a power of two") << Op::Div << 284.75L << 0x1p-3L;
    QTest::newRow("quotient by a power of two into subnormals") << Op::Div << 0x1.8p-16380L << 0x1p10L;
    QTest::newRow("quotient by a power of two, overflowing") << Op::Div << 0x1p16000L << 0x1p-400L;
    // The exact result is 0.75 - 2^-65, and values below 1 are 2^-64 apart, so this is a tie that
    // goes back to the even 0.75. The leading bit falls one place, which moves the rounding
    // position.
    QTest::newRow("difference one place down, halfway, to even") << Op::Sub << Native(1) << 0x1.0000000000000002p-2L;
    // The second operand is larger in magnitude by its last bit, so the first is the greater: for
    // negatives the order of the magnitudes turns round.
    QTest::newRow("comparison of negatives") << Op::Compare << -2.5L << -0x1.4000000000000002p1L;
    QTest::newRow("comparison of zeros") << Op::Compare << -0.0L << 0.0L;
    QTest::newRow("comparison with a subnormal") << Op::Compare << 0x1p-16440L << 0x1p-16382L;
    QTest::newRow("comparison with NaN") << Op::Compare << Native(NAN) << Native(1);
    QTest::newRow("zero by zero") << Op::Div << Native(0) << Native(0);
    QTest::newRow("root of a square") << Op::Sqrt << 21125.0L * 21125.0L << Native(0);
    QTest::newRow("root of the label distance") << Op::Sqrt << 21125.0L << Native(0);
    QTest::newRow("root of two") << Op::Sqrt << Native(2) << Native(0);
    // The exact root is 2^32 - 2^-33 less about 2^-99, just short of the midpoint between 2^32 -
    // 2^-32 and 2^32. It must round down, though its first bits past the last place look like a
    // tie.
    QTest::newRow("root just below a power of two") << Op::Sqrt << two64 - 1 << Native(0);
    QTest::newRow("root of a subnormal") << Op::Sqrt << 0x1p-16440L << Native(0);
    QTest::newRow("root of a negative") << Op::Sqrt << Native(-4) << Native(0);
    QTest::newRow("root of negative zero") << Op::Sqrt << Native(-0.0L) << Native(0);
    QTest::newRow("infinity less infinity") << Op::Sub << Native(INFINITY) << Native(INFINITY);
    QTest::newRow("NaN in a sum") << Op::Add << Native(NAN) << Native(1);
}

void TestPortableExtended::arithmetic()
{
    QFETCH(Op, op);
    QFETCH(Native, a);
    QFETCH(Native, b);
    const Native expected = NativeOp(op, a, b);
    const PortableExtended got = PortableOp(op, ToPortable(a), ToPortable(b));
    // As the strings hold the bits, a zero must have the unit's sign and a NaN the unit's very
    // pattern.
    QCOMPARE(Hex(got), Hex(expected));
}

void TestPortableExtended::conversions_data()
{
    QTest::addColumn<Native>("x");

    // Values near 285 are 2^-55 apart, so this literal is the one just below 285. Truncation gives
    // 284 and rounding to nearest 285, and converting to a double first would already have made it
    // 285.
    QTest::newRow("a tick's 284.99...") << 284.99999999999999998L;
    QTest::newRow("a cosine's 199.99...") << 199.999999999999999L;
    QTest::newRow("exactly half") << 206.5L;
    QTest::newRow("odd and a half") << 207.5L;
    QTest::newRow("negative half") << -0.5L;
    QTest::newRow("negative one and a half") << -1.5L;
    QTest::newRow("just below the 32-bit top") << 2147483647.75L;
    QTest::newRow("the 32-bit top plus one") << 2147483648.0L;
    QTest::newRow("the 32-bit bottom") << -2147483648.0L;
    QTest::newRow("below the 32-bit bottom") << -2147483648.5L;
    QTest::newRow("far beyond") << 0x1p70L;
    // Doubles just above 1 are 2^-52 apart, so 1 + 2^-53 is a tie that goes to 1. The next row, 1
    // + 3 * 2^-53, is a tie that goes up to 1 + 2^-51.
    QTest::newRow("double halfway, to even") << 1 + 0x1p-53L;
    QTest::newRow("double halfway, up to even") << 1 + 0x3p-53L;
    QTest::newRow("double overflow") << 0x1p1024L;
    // The digits past the double's last are 7ff, one short of the half at 800, so this stays the
    // largest double and does not become infinity.
    QTest::newRow("largest double, rounded from above") << 0x1.fffffffffffff7ffp1023L;
    QTest::newRow("double subnormal, halfway") << 0x3p-1076L;
    QTest::newRow("below the smallest double") << 0x1p-1080L;
    QTest::newRow("negative zero") << -0.0L;
    QTest::newRow("infinity") << Native(-INFINITY);
    QTest::newRow("NaN") << Native(NAN);
}

void TestPortableExtended::conversions()
{
    QFETCH(Native, x);
    const PortableExtended p = ToPortable(x);
    const double d = static_cast<double>(x);
    const double pd = static_cast<double>(p);
    // Between NaNs the payload does not count. Other results are compared as bits, since == would
    // take -0 for +0.
    if (std::isnan(d))
        QVERIFY(std::isnan(pd));
    else
        QCOMPARE(std::bit_cast<std::uint64_t>(pd), std::bit_cast<std::uint64_t>(d));
    // Widening a double is exact, so this checks the way back from the value just narrowed.
    QCOMPARE(Hex(PortableExtended(d)), Hex(static_cast<Native>(d)));
    // The unqualified calls are found through the argument's namespace and take the portable type;
    // the render:: calls with a Native are the reference.
    QCOMPARE(Truncate(p), render::Truncate(x));
    QCOMPARE(RoundHalfEven(p), render::RoundHalfEven(x));
    QCOMPARE(TruncateModulo(p, 3600), render::TruncateModulo(x, 3600));
}

void TestPortableExtended::literals_data()
{
    QTest::addColumn<PortableExtended>("portable");
    // The same digits are written twice, once for each suffix. The portable literal must be
    // rounded from the digits straight to 64 bits: 0.1 taken through a double would differ from
    // 0.1L in its low bits.
    QTest::addColumn<Native>("native");

    using namespace render::portable_literals;
    QTest::newRow("pi") << 3.141592653589793238462643383279502884_ext << 3.141592653589793238462643383279502884L;
    // The division is carried out in each arithmetic, so the row covers the rounded literal and
    // the rounded quotient together.
    QTest::newRow("pi / 180") << 3.141592653589793238462643383279502884_ext / 180
                              << 3.141592653589793238462643383279502884L / 180;
    QTest::newRow("3 pi / 2") << 3 * 3.141592653589793238462643383279502884_ext / 2
                              << 3 * 3.141592653589793238462643383279502884L / 2;
    QTest::newRow("0.9") << 0.9_ext << 0.9L;
    QTest::newRow("0.95") << 0.95_ext << 0.95L;
    QTest::newRow("0.8") << 0.8_ext << 0.8L;
    QTest::newRow("2147483647") << 2147483647.0_ext << 2147483647.0L;
    QTest::newRow("0.1") << 0.1_ext << 0.1L;
    QTest::newRow("many digits") << 1.2345678901234567890123456789012345678_ext
                                 << 1.2345678901234567890123456789012345678L;
    // Without a point or an exponent this is an integer literal, for which C++ looks up the suffix
    // operator separately from the floating ones.
    QTest::newRow("a whole one") << 1800_ext << 1800.0L;
}

void TestPortableExtended::literals()
{
    QFETCH(PortableExtended, portable);
    QFETCH(Native, native);
    QCOMPARE(Hex(portable), Hex(native));
}

// The pass's figures in both arithmetics, from the same doubles: a tick
// coordinate whose exact value is whole lands one below it.
void TestPortableExtended::passIntermediates_data()
{
    QTest::addColumn<int>("step");   // steps of pi/18 after the first tick
    QTest::addColumn<double>("radius");
    QTest::addColumn<bool>("sine");  // x (sine) or y (cosine)
    QTest::addColumn<int>("expected");

    // Three steps are 30 degrees, and 200 + 170 * 0.5 would be exactly 285. The accumulated angle
    // falls a little short, so the sum stays below 285 and truncates to 284.
    QTest::newRow("fourth long tick ends at 284, not 285") << 3 << 170.0 << true << 284;
    QTest::newRow("fourth long tick starts at 276") << 3 << 153.0 << true << 276;
    QTest::newRow("tenth long tick ends at 370") << 9 << 170.0 << true << 370;
    // At 270 degrees the cosine should be zero but comes out a tiny negative, and 200 less any
    // amount that survives the rounding truncates to 199, whatever the radius.
    QTest::newRow("28th long tick ends at y 199") << 27 << 170.0 << false << 199;
    QTest::newRow("28th long tick starts at y 199") << 27 << 153.0 << false << 199;
    QTest::newRow("19th long tick ends at x 200") << 18 << 170.0 << true << 200;
}

void TestPortableExtended::passIntermediates()
{
    QFETCH(int, step);
    QFETCH(double, radius);
    QFETCH(bool, sine);
    QFETCH(int, expected);

    const double s = static_cast<double>(3.141592653589793238462643383279502884L / 18);
    double t = 0;
    for (int i = 0; i < step; ++i)
        t = static_cast<double>(t + static_cast<Native>(s));
    double tp = 0;
    for (int i = 0; i < step; ++i)
        tp = static_cast<double>(tp + PortableExtended(s));
    // The angles are checked first, so that a mismatch further down lies in the sine, cosine,
    // product or sum and not in the accumulation.
    QCOMPARE(std::bit_cast<std::uint64_t>(tp), std::bit_cast<std::uint64_t>(t));

    Native sinN, cosN;
    // The instruction takes its operand from the top of the register stack and leaves the cosine
    // on top with the sine beneath it, hence t for cosN and u for sinN.
    asm("fsincos" : "=t"(cosN), "=u"(sinN) : "0"(static_cast<Native>(t)));
    const auto sc = SinCosOf(PortableExtended(t));
    const Native native = 200 + radius * (sine ? sinN : cosN);
    const PortableExtended portable = 200 + radius * (sine ? sc.Sin : sc.Cos);
    QCOMPARE(Hex(portable), Hex(native));
    // The bits agreeing with the unit is not enough: the fixed expected value also pins down the
    // whole coordinate, apart from either arithmetic.
    QCOMPARE(Truncate(portable), expected);
}

void TestPortableExtended::sinCosArcTan_data()
{
    // One x serves as the angle for the sine and cosine and as one argument of the arctangent,
    // which the test calls with the pair in both orders. So a row aimed at the arctangent also
    // checks a sine and cosine.
    QTest::addColumn<Native>("x");
    QTest::addColumn<Native>("y"); // the arctangent's other argument

    QTest::newRow("tiny") << 0x1p-40L << 0x1p-40L;
    QTest::newRow("a hair below 1/64") << 0x1.fffffffffffffffep-7L << 1.0L;
    QTest::newRow("3/64, halfway between steps of 1/32") << 0.046875L << 1.0L;
    QTest::newRow("5/32, on a step") << 0.15625L << -1.0L;
    QTest::newRow("a hair below pi/4") << 0.785398163397448309615L << 1.0L;
    QTest::newRow("pi/6, a double") << Native(M_PI / 6) << 0.5L;
    QTest::newRow("near pi/2, the double") << Native(M_PI_2) << 1.0L;
    QTest::newRow("near 3 pi/2, extended") << 4.71238898038468985769396507491925432L << -1.0L;
    // The double is not quite pi/2, so the sum leaves about 6e-17 instead of zero. With y at 0,
    // one order of the arctangent gives pi/2 and the other gives zero.
    QTest::newRow("the pointer's -pi/2 + pi/2") << Native(-M_PI_2) + 1.57079632679489661923132169163975144L << 0.0L;
    // The negative zero is the point of y here: with it first and a positive x second, the
    // arctangent is -0, and the comparison of bits checks that sign.
    QTest::newRow("near 2 pi, the double") << Native(2 * M_PI) << -0.0L;
    QTest::newRow("heading 2^31 - 1 in radians") << 2147483647 * 0.0174532925199432957692369076848861271L << 2.0L;
    QTest::newRow("a label's ratio") << 10 / 145.344418537486330L << 0.99763L;
    QTest::newRow("a wide label's ratio") << 18 / 146.11297000440L << 0.99237L;
    // 10^22 is exactly a double, as 5^22 fits in 53 bits, so the argument itself adds no error and
    // any difference comes from the reduction.
    QTest::newRow("double 10^22, a hard reduction") << 1e22L << 1e22L;
    QTest::newRow("2^63") << 0x1p63L << 0x1p62L;
    QTest::newRow("huge") << 0x1.921fb54442d18469p16000L << -0x1p-300L;
    QTest::newRow("largest") << 0x1.fffffffffffffffep16383L << -0x1p16383L;
    QTest::newRow("negative") << -3.75e7L << -1.0L;
    // The tables' edges: the first step and below it, a step's own angle,
    // halfway between two, and the reductions' ends.
    QTest::newRow("2^-8, the sine table's first") << 0x1p-8L << 1.0L;
    QTest::newRow("a hair below 2^-8, the small turn's series") << 0x1.fffffffffffffffep-9L << 0x1p-8L;
    QTest::newRow("2^-65, the small turn's least") << 0x1p-65L << 1.0L;
    QTest::newRow("a hair below 2^-65, the full series") << 0x1.fffffffffffffffep-66L << 1.0L;
    QTest::newRow("1/128, on a step") << 0.0078125L << 1.0L;
    QTest::newRow("3/256, halfway between two steps") << 0.01171875L << 1.0L;
    QTest::newRow("201/256, the last step's half") << 0.78515625L << 1.0L;
    QTest::newRow("a hair below a half, not reduced") << 0x1.fffffffffffffffep-2L << 1.0L;
    QTest::newRow("a half, reduced") << 0.5L << 1.0L;
    QTest::newRow("3 pi/4, the double: past half a quarter turn") << Native(3 * M_PI_4) << 1.0L;
    QTest::newRow("a hair below 2^32, the short reduction's last") << 0x1.fffffffffffffffep31L << 1.0L;
    QTest::newRow("2^32, reduced exactly") << 0x1p32L << 1.0L;
    QTest::newRow("2^-24, the fixed-point reduction's least") << 0x1p-24L << 1.0L;
    QTest::newRow("a hair below 2^-24, the small turn's series") << 0x1.fffffffffffffffep-25L << 1.0L;
    QTest::newRow("a hair below 2^7, the fixed-point reduction's last") << 0x1.fffffffffffffffep6L << 1.0L;
    QTest::newRow("2^7, reduced with three words of 2/pi") << 0x1p7L << 1.0L;
    QTest::newRow("3 pi/4, extended: the multiple's estimate one short, the last step") << 0x96cbe3f9990e91a8p-62L << 1.0L;
    QTest::newRow("5 pi/4, extended") << 0xfb53d14aa9c2f2c2p-62L << 1.0L;
    QTest::newRow("87 pi/4, extended") << 0x88a8c69a32b53400p-57L << 1.0L;
    QTest::newRow("the arctangent's first step, 1/256") << 1.0L << 0x1p-8L;
    QTest::newRow("a ratio below 1/256, the series") << 1.0L << 0x1.fffffffffffffffep-9L;
    QTest::newRow("a ratio 2^-9 apart, the series") << 1.0L << 0x1.8p-9L;
    QTest::newRow("equal, pi/4") << 0.75L << 0.75L;
    // Sines, cosines and arctangents near a midpoint between two values:
    // within 2^-32 of a unit, where a wrong error bound would show; inside
    // the tables' guards (2^-10 of a unit for the sine and cosine, 2^-24 for
    // the arctangent); and just outside them.
    QTest::newRow("sine 2^-40.8 of a unit from a midpoint") << 0x1.90b790d1318d3p+4L << 1.0L;
    QTest::newRow("cosine 2^-34.5 of a unit from a midpoint") << 0x1.5145cf501d1f5p+4L << 1.0L;
    QTest::newRow("sine 2^-32.8 of a unit from a midpoint") << 0x1.0ed9f81db8688p+5L << 1.0L;
    // A hex integer of sixteen digits with a power of two states all 64 bits exactly. These rows
    // depend on that, since a neighbouring argument would no longer lie near the midpoint.
    QTest::newRow("arctangent 2^-33.4 of a unit from a midpoint") << 0x1.e9b3c9813a6a9p-1L << 0x9573826935bb0a57p-65L;
    QTest::newRow("sine 2^-24.3 of a unit from a midpoint") << 0x1.622e2e3fad091p+4L << 1.0L;
    QTest::newRow("sine 2^-27.8 of a unit from a midpoint") << 0x1.080674ea47a01p+5L << 1.0L;
    QTest::newRow("cosine 2^-26.5 of a unit from a midpoint") << 0x1.1e3ff0a314ea5p+4L << 1.0L;
    QTest::newRow("sine 2^-22.6 of a unit from a midpoint") << 0x1.59609e5da0455p-1L << 1.0L;
    QTest::newRow("cosine 2^-22.1 of a unit from a midpoint") << 0x1.62cd86b79a889p+3L << 1.0L;
    QTest::newRow("arctangent 2^-27.8 of a unit from a midpoint") << 0x1.a4ea21bfd6151p-1L << 0x91c095fb7ce8360fp-64L;
    QTest::newRow("arctangent 2^-24.9 of a unit from a midpoint") << 0x1.6dfbed4376e9bp-3L << 0xfbe111b376fc2026p-64L;
    QTest::newRow("arctangent 2^-22.9 of a unit from a midpoint") << 0x1.ebd4d462805bcp-3L << 0xf8821b9da0e6c0aep-64L;
    QTest::newRow("cosine 2^-10.4 of a unit from a midpoint") << 0xa6dd466f33aba153p-64L << 1.0L;
    QTest::newRow("cosine 2^-10.5 of a unit from a midpoint") << 0xe0f3f3323aa2052fp-65L << 1.0L;
    QTest::newRow("sine 2^-9.8 of a unit from a midpoint") << 0xff43d15bc453cf58p-62L << 1.0L;
    QTest::newRow("sine 2^-9.8 of a unit from a midpoint, below 1/4") << 0xc9432b2f3e62f47bp-66L << 1.0L;
    QTest::newRow("cosine 2^-9.8 of a unit from a midpoint") << 0xdf96155a0d22e7b0p-62L << 1.0L;
}

void TestPortableExtended::sinCosArcTan()
{
    QFETCH(Native, x);
    QFETCH(Native, y);
    // Lives for one row, so the format's exponent range is in force during the checks and is
    // widened again at the end.
    Mpfr mpfr;
    const PortableExtended px = ToPortable(x);
    const PortableExtended py = ToPortable(y);
    const auto sc = SinCosOf(px);
    // Correct rounding leaves a single right answer, so no tolerance is allowed against MPFR.
    QCOMPARE(Hex(sc.Sin), Hex(mpfr.Sin(px)));
    QCOMPARE(Hex(sc.Cos), Hex(mpfr.Cos(px)));
    QCOMPARE(Hex(ArcTan2(px, py)), Hex(mpfr.ArcTan2(px, py)));
    QCOMPARE(Hex(ArcTan2(py, px)), Hex(mpfr.ArcTan2(py, px)));
    // The x87 unit's arctangent is good to a unit; its sine and cosine are
    // where it reduces exactly (to pi/4 without reducing).
    QVERIFY(UlpsApart(ArcTan2(px, py), ToPortable(std::atan2(x, y))) <= 1);
    // 0.785 lies just under pi/4 = 0.7853..., which keeps x inside the range where the unit has
    // nothing to reduce. This second reference also does not pass through Mpfr's Set and Get.
    if (std::fabs(x) <= 0.785L) {
        Native s, c;
        asm("fsincos" : "=t"(c), "=u"(s) : "0"(x));
        QVERIFY(UlpsApart(sc.Sin, ToPortable(s)) <= 1);
        QVERIFY(UlpsApart(sc.Cos, ToPortable(c)) <= 1);
    }
}

void TestPortableExtended::randomArithmetic_data()
{
    QTest::addColumn<Op>("op");
    QTest::newRow("sum") << Op::Add;
    QTest::newRow("difference") << Op::Sub;
    QTest::newRow("product") << Op::Mul;
    QTest::newRow("quotient") << Op::Div;
    QTest::newRow("square root") << Op::Sqrt;
    QTest::newRow("comparison") << Op::Compare;
}

void TestPortableExtended::randomArithmetic()
{
    QFETCH(Op, op);
    // Each operation gets a seed of its own, so the rows do not all run on the same operands.
    Operands operands(0xC0111255 + static_cast<int>(op));
    for (int i = 0; i < 600000; ++i) {
        PortableExtended a, b;
        // A third of the pairs are unrelated reals, a third neighbours that cancel or round, and a
        // third values like the drawing's.
        switch (i % 3) {
        case 0: a = operands.AnyReal(); b = operands.AnyReal(); break;
        case 1: a = operands.AnyReal(); b = operands.Near(a); break;
        default: a = operands.DrawingReal(); b = operands.DrawingReal(); break;
        }
        // Clears the sign of every other operand, or many of the roots would be NaN. The rest keep
        // theirs, so roots of negatives are still tried. As 2 and 3 share no factor, this falls
        // evenly on the three sources above.
        if (op == Op::Sqrt && i % 2)
            a = Bits(a.SignExponent() & 0x7FFF, a.Significand());
        const PortableExtended got = PortableOp(op, a, b);
        const PortableExtended expected = ToPortable(NativeOp(op, ToNative(a), ToNative(b)));
        // Stricter than Same: the sign and payload of a NaN must match the unit's too. The texts
        // are built only on a failure, as formatting every round would slow the loop.
        if (got.SignExponent() != expected.SignExponent() || got.Significand() != expected.Significand())
            QFAIL(qPrintable(QString("%1 %2: %3, the unit %4").arg(Hex(a), Hex(b), Hex(got), Hex(expected))));
    }
}

void TestPortableExtended::randomConversions()
{
    Operands operands(0xD0B1E);
    for (int i = 0; i < 600000; ++i) {
        PortableExtended x = i % 2 ? operands.AnyReal() : operands.DrawingReal();
        // Adds 0, 0.5 or 1 to a whole number drawn from the full 32-bit range. At the top,
        // 2147483647 can thus become 2147483647.5 or 2147483648, on either side of what an int
        // holds.
        if (i % 4 == 1) // near the 32-bit limits and the half-integers
            x = PortableExtended(static_cast<int>(operands.Engine()())) + PortableExtended(0.5) * (i % 3);
        const Native n = ToNative(x);
        const double d = static_cast<double>(x);
        const double nd = static_cast<double>(n);
        // A NaN must be a NaN on both sides, with any payload; everything else must agree to the
        // bit. When d is a number and nd a NaN, their bits differ, so that case fails as well.
        const bool same = std::isnan(d) ? std::isnan(nd) : std::bit_cast<std::uint64_t>(d) == std::bit_cast<std::uint64_t>(nd);
        if (!same || Truncate(x) != render::Truncate(n) || RoundHalfEven(x) != render::RoundHalfEven(n) ||
            TruncateModulo(x, 3600) != render::TruncateModulo(n, 3600) || !Same(PortableExtended(nd), ToPortable(nd)))
            QFAIL(qPrintable(QString("%1 differs from the unit").arg(Hex(x))));
        // Keeps the low 32 bits of the draw, so negative integers come up as often as positive
        // ones.
        const std::int32_t k = static_cast<std::int32_t>(operands.Engine()());
        if (!Same(PortableExtended(k), ToPortable(static_cast<Native>(k))))
            QFAIL(qPrintable(QString("integer %1").arg(k)));
    }
}

// A point's whole coordinate from a distance along a unit component, and
// a double sum kept in extended before it is stored: formed in one step
// where they can be, and bit for bit what the unit gives. Near-integer
// sums, where the sum's own rounding decides the cut, are made on purpose.
void TestPortableExtended::fusedSteps()
{
    // Eleven places apart: sums that round twice, where the stored extended
    // sum is not the double sum.
    for (const auto &[x, y] : {std::pair{0x1.fffc7924e4242p+0, 0x1.ef805e5e57801p-11},
                               std::pair{-0x1.fff2aa37c1ec2p+9, -0x1.14ffdca439801p-2}}) {
        // Both sums carry into a new top bit while y's last bit is set, so the exact sum takes 65
        // bits. Extended rounds off the last of them and the double the next eleven, and the first
        // rounding changes the outcome of the second.
        const double sum = StoredSum(x, PortableExtended(y));
        QCOMPARE(std::bit_cast<std::uint64_t>(sum), std::bit_cast<std::uint64_t>(render::StoredSum(x, static_cast<Native>(y))));
        // Guards the test data: if the double sum were the same, the pair would not show the two
        // roundings at all.
        QVERIFY(sum != x + y);
    }
    Operands operands(0xF05ED);
    std::mt19937_64 &random = operands.Engine();
    std::uniform_real_distribution<double> distance(-20000, 20000);
    // Takes any 64 bits as a double, so infinities, NaNs and subnormals come up along with numbers
    // of every size.
    const auto anyDouble = [&random] { return std::bit_cast<double>(random()); };
    for (int i = 0; i < 600000; ++i) {
        std::int32_t c = static_cast<std::int32_t>(random());
        // Cuts every other c down to a magnitude below a random power of two, at most 2^15, so
        // that the product is often as large as c or larger. The remainder keeps c's sign.
        if (i % 2)
            c %= 1 << (random() % 16);
        const double a = i % 5 == 0 ? anyDouble() : distance(random);
        // The shift clears the top two bits, which leaves a positive double below 2, never an
        // infinity or NaN. So b is the sine of an ordinary angle in two rounds of three.
        PortableExtended b = i % 3 ? SinCosOf(PortableExtended(std::bit_cast<double>(random() >> 2))).Sin
                                   : operands.AnyReal();
        if (i % 4 == 1) { // b a few units from where c + a b is a whole number, or a half
            const PortableExtended target = PortableExtended(static_cast<std::int32_t>(random() % 4001) - 2000) /
                                            PortableExtended(i % 8 == 1 ? 1 : 2);
            // Solves c + a * b = target for b in rounded arithmetic. With c = 200, a = 170 and
            // target 285 this gives 0.5, and the next line moves b by -4 to 4 last places, so the
            // sum falls just below, on or just above the whole number.
            const PortableExtended q = (target - PortableExtended(c)) / PortableExtended(a);
            b = Bits(q.SignExponent(), q.Significand() + static_cast<std::uint64_t>(random() % 9) - 4);
        }
        const std::int32_t got = TruncatedSum(c, a, b);
        const std::int32_t expected = render::TruncatedSum(c, a, ToNative(b));
        if (got != expected)
            QFAIL(qPrintable(QString("%1 + %2 * %3: %4, the unit %5")
                                 .arg(c).arg(a, 0, 'a').arg(Hex(b)).arg(got).arg(expected)));

        // Doubles, as the pass adds, and any extended value now and then.
        const double x = i % 3 ? anyDouble() : distance(random) / 1024;
        // The exponent of x, for placing y relative to it. Zeros, subnormals, infinities and NaNs
        // have no normal exponent and take 0.
        const int power = std::isnormal(x) ? std::ilogb(x) : 0;
        // Random fraction bits under the exponent of 1 give a value in [1, 2), which gets a random
        // sign and is scaled by x's exponent. On every fourth round it lies 10 or 11 places below
        // x, where a sum can need just over 64 bits and round twice; otherwise it lies within 12
        // places either way.
        const double near = std::ldexp(std::bit_cast<double>(random() >> 12 | 0x3FF0000000000000) * (random() & 1 ? 1 : -1),
                                       power - (i % 4 == 1 ? 10 + i % 8 / 4 : static_cast<int>(random() % 25) - 12));
        const PortableExtended y = i % 5 == 0 ? operands.AnyReal() : PortableExtended(i % 2 ? near : anyDouble());
        const double sum = StoredSum(x, y);
        const double unit = render::StoredSum(x, ToNative(y));
        // If only one side is a NaN the round fails: the first branch catches a NaN from the
        // portable sum alone, the comparison of bits one from the unit alone.
        if (std::isnan(sum) ? !std::isnan(unit) : std::bit_cast<std::uint64_t>(sum) != std::bit_cast<std::uint64_t>(unit))
            QFAIL(qPrintable(QString("%1 + %2: %3, the unit %4").arg(x, 0, 'a').arg(Hex(y)).arg(sum, 0, 'a').arg(unit, 0, 'a')));
    }
}

void TestPortableExtended::randomSinCosArcTan_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("angles of the drawing") << 0;
    QTest::newRow("reals of any size") << 1;
}

void TestPortableExtended::randomSinCosArcTan()
{
    QFETCH(int, kind);
    Operands operands(0x5C0A7 + kind);
    Mpfr mpfr;
    std::uniform_real_distribution<double> ratio(0.01, 0.2);
    for (int i = 0; i < 100000; ++i) {
        PortableExtended x = kind == 0 ? operands.DrawingReal() : operands.AnyReal();
        // Zeros, subnormals, infinities and NaNs are passed over. Mpfr's Set takes finite values
        // only, and Near below keeps to x's neighbourhood only when x is a normal number.
        if (x.IsNaN() || (x.SignExponent() & 0x7FFF) == 0x7FFF || (x.SignExponent() & 0x7FFF) == 0)
            continue;
        const auto sc = SinCosOf(x);
        if (!Same(sc.Sin, mpfr.Sin(x)) || !Same(sc.Cos, mpfr.Cos(x)))
            QFAIL(qPrintable(QString("sin, cos of %1: %2 %3, correctly rounded %4 %5")
                                 .arg(Hex(x), Hex(sc.Sin), Hex(sc.Cos), Hex(mpfr.Sin(x)), Hex(mpfr.Cos(x)))));
        // The label's arctangent: a ratio and the root of one less its square.
        PortableExtended y = ratio(operands.Engine());
        // With w the root of 1 - y * y, y and w are the sine and cosine of one angle, up to
        // rounding, so the arctangent gives back the angle whose sine is y.
        PortableExtended w = SquareRoot(1 - y * y);
        // Here the arguments lie within 70 binary places of each other. Two unrelated reals would
        // nearly always have a ratio so extreme that the result hardly tested the arctangent.
        if (kind == 1) {
            y = x;
            w = operands.Near(x);
        }
        const PortableExtended a = ArcTan2(y, w);
        if (!Same(a, mpfr.ArcTan2(y, w)))
            QFAIL(qPrintable(QString("arctan of %1 / %2: %3, correctly rounded %4")
                                 .arg(Hex(y), Hex(w), Hex(a), Hex(mpfr.ArcTan2(y, w)))));
        // The unit is asked only for the drawing's ratios, and may be one place off; MPFR above
        // remains the exact reference for both kinds.
        if (kind == 0 && UlpsApart(a, ToPortable(std::atan2(ToNative(y), ToNative(w)))) > 1)
            QFAIL(qPrintable(QString("the unit's arctan of %1 / %2 is more than a unit off").arg(Hex(y), Hex(w))));
    }
}

void TestPortableExtended::repeatedArguments_data()
{
    QTest::addColumn<Native>("x");
    QTest::newRow("a tick's angle") << Native(5 * M_PI / 36);
    QTest::newRow("a label's angle") << 3.21049265L;
    QTest::newRow("the pointer's upward angle") << Native(-M_PI_2);
    QTest::newRow("a coordinate") << 216.0L;
    QTest::newRow("huge") << 0x1.921fb54442d18469p16000L;
    QTest::newRow("subnormal") << 0x1.8p-16400L;
}

// Results for arguments asked for before are those of their own bits:
// arguments one sign, one exponent or one last bit apart, and the
// arctangent's two arguments swapped, each asked for again and again in turn.
void TestPortableExtended::repeatedArguments()
{
    QFETCH(Native, x);
    Mpfr mpfr;
    const PortableExtended p = ToPortable(x);
    // The members differ from p in the sign, in the exponent (one up, two down) or in the last
    // significand bit. A lookup that left any of these out of its key would return another
    // member's result.
    const PortableExtended family[] = {p, -p, p * 2, p / 4, Bits(p.SignExponent(), p.Significand() + 1)};
    // The first round meets the arguments fresh; the later two ask again after the other members
    // have been through, when a kept result may be returned. Each answer is checked against the
    // reference every time.
    for (int round = 0; round < 3; ++round) {
        for (const PortableExtended a : family) {
            const auto sc = SinCosOf(a);
            QCOMPARE(Hex(sc.Sin), Hex(mpfr.Sin(a)));
            QCOMPARE(Hex(sc.Cos), Hex(mpfr.Cos(a)));
            QCOMPARE(Hex(ArcTan2(a, p)), Hex(mpfr.ArcTan2(a, p)));
            QCOMPARE(Hex(ArcTan2(p, a)), Hex(mpfr.ArcTan2(p, a)));
            QCOMPARE(Hex(SquareRoot(a)), Hex(std::sqrt(ToNative(a))));
        }
    }
}

// Many more arguments than are kept, asked for again forwards, backwards and
// by strides, so that results are pushed out and taken up again in every
// order.
void TestPortableExtended::manyRepeatedArguments()
{
    Operands operands(0x3E30);
    Mpfr mpfr;
    // The two arguments with their reference results. These are worked out once, before the loops,
    // so that the passes below call the portable functions alone.
    struct Case {
        PortableExtended X, Y, Sin, Cos, Root, ArcTan, ArcTanSwapped;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 3000; ++i) {
        const PortableExtended x = operands.DrawingReal();
        const PortableExtended y = operands.DrawingReal();
        cases.push_back({x, y, mpfr.Sin(x), mpfr.Cos(x), ToPortable(std::sqrt(ToNative(x))), mpfr.ArcTan2(x, y),
                         mpfr.ArcTan2(y, x)});
    }
    const int n = static_cast<int>(cases.size());
    // A negative stride means backwards, one at a time. 7 and 61 share no factor with 3000, so k *
    // stride % n reaches every case once; a stride of 5 would visit only 600 of them.
    for (const int stride : {1, -1, 7, 1, 61, -1}) {
        for (int k = 0; k < n; ++k) {
            const Case &c = cases[stride > 0 ? k * stride % n : n - 1 - k];
            const auto sc = SinCosOf(c.X);
            // Same is used because about half of the X are negative and their roots are NaN, whose
            // bits need not match here.
            if (!Same(sc.Sin, c.Sin) || !Same(sc.Cos, c.Cos) || !Same(SquareRoot(c.X), c.Root) ||
                !Same(ArcTan2(c.X, c.Y), c.ArcTan) || !Same(ArcTan2(c.Y, c.X), c.ArcTanSwapped))
                QFAIL(qPrintable(QString("stride %1: %2, %3").arg(stride).arg(Hex(c.X), Hex(c.Y))));
        }
    }
}

// Makes a main without an application object, which these tests do not need. The .moc file has to
// be included after the class, because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_APPLESS_MAIN(TestPortableExtended)
#include "tst_portableextended.moc"
