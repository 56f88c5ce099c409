// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <limits>

namespace IntegerScale {

// a * b / c to the nearest integer, halves away from zero, formed in 64 bits
// so that the product can't overflow; a quotient beyond int is clamped to
// it, and a zero divisor gives 0.
constexpr int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const std::int64_t p = std::int64_t{a} * b;
    const std::int64_t d = c < 0 ? -std::int64_t{c} : std::int64_t{c};
    const std::int64_t q = ((p < 0 ? -p : p) + d / 2) / d;
    const std::int64_t r = (p < 0) != (c < 0) ? -q : q;
    if (r > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

} // namespace IntegerScale
