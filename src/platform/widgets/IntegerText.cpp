// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "IntegerText.h"

#include <cstdint>
#include <limits>

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool IsDecimalDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

std::optional<int> ReadWholeNumber(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    qsizetype digits = i;
    bool hex = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        digits = i + 1;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        digits = i + 2;
    }

    if (hex) {
        std::uint32_t bits = 0;
        qsizetype j = digits;
        for (; j < n && HexDigit(text[j]) >= 0; ++j) {
            if (j - digits == 8)
                return std::nullopt;
            bits = bits << 4 | std::uint32_t(HexDigit(text[j]));
        }
        if (j == digits || j != n)
            return std::nullopt;
        // Unsigned negation wraps modulo 2^32, and the conversion to int is
        // modular too (C++20): the sign applies to the bit pattern.
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }

    // One past the largest magnitude, so that the running sum stops before it
    // can leave 64 bits however many digits follow.
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 2;
    std::int64_t magnitude = 0;
    qsizetype j = digits;
    for (; j < n && IsDecimalDigit(text[j]); ++j) {
        magnitude = magnitude * 10 + (text[j].unicode() - u'0');
        if (magnitude >= limit)
            return std::nullopt;
    }
    if (j == digits || j != n)
        return std::nullopt;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<int>(value);
}
