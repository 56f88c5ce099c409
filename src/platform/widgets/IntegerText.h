// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QStringView>

#include <optional>

// Reads a whole number from text the way the spin field does: leading spaces,
// an optional "+" or "-", then decimal digits, or one to eight hexadecimal
// digits after "$", "x", "X", "0x" or "0X"; nothing may follow.
//
// A decimal number must fit a signed 32-bit integer. Hexadecimal digits give
// an unsigned 32-bit pattern, read as two's complement after the sign is
// applied: "$FFFFFFFF" is -1, "-$80000000" is the smallest int.
//
// Returns nothing for any other text: empty, a lone sign, a prefix without
// digits, a decimal separator, a blank or any other character after the number.
std::optional<int> ReadWholeNumber(QStringView text);
