// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "Types.h"

#include <QString>

#include <optional>
#include <stdexcept>

class QVariant;
class QWidget;

// The language of the settings a stored layout keeps as dynamic properties,
// read strictly: a value the language does not hold is refused, never
// taken as a default.
namespace LayoutValues {

struct FontStyles {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

enum class Align { Bottom, Client };

// "fsBold fsUnderline": fsBold, fsItalic, fsUnderline and fsStrikeOut
// apart by spaces, each at most once; empty for none.
std::optional<FontStyles> ReadFontStyle(const QVariant &value);
// A colour's name ("clBlue", "clBtnFace", ...) or a 24-bit value 0xBBGGRR,
// decimal or hexadecimal after "$" ("$00DDFFFF").
std::optional<render::TColor> ReadColor(const QVariant &value);
// "alBottom" or "alClient".
std::optional<Align> ReadAlign(const QVariant &value);

// What stops a layout from loading: one line naming the control, the
// property and the value.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Checks every dynamic property of `control`: its name is one of the
// language's and its value one the language holds. Throws Error at the
// first that is not.
void Check(const QWidget &control);

} // namespace LayoutValues
