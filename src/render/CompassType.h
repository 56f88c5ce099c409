// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace render {

// The compass type, numbered as the window's radio group numbers its items
// (its ItemIndex, -1 when none is selected). The pass takes any number the
// group can hold: only ctRotateDial turns the dial, only ctRotatePointer
// turns the pointer.
enum class TCompassType : int { ctNone = -1, ctRotateDial = 0, ctRotatePointer = 1 };

// How each type is named: its word on the tools' command lines and its
// caption, as the window's radio group shows it.
struct CompassTypeName {
    TCompassType Type;
    std::string_view Word;
    std::string_view Caption;
};

inline constexpr std::array CompassTypeNames{
    CompassTypeName{TCompassType::ctRotateDial, "dial", "Rotate dial"},
    CompassTypeName{TCompassType::ctRotatePointer, "pointer", "Rotate pointer"},
    CompassTypeName{TCompassType::ctNone, "none", "No compass type"},
};

// The type a command-line word names, if any.
constexpr std::optional<TCompassType> CompassTypeOfWord(std::string_view word)
{
    for (const CompassTypeName &name : CompassTypeNames)
        if (name.Word == word)
            return name.Type;
    return std::nullopt;
}

// The names of `type`; those of ctNone for a number no item has.
constexpr const CompassTypeName &NamesOf(TCompassType type)
{
    for (const CompassTypeName &name : CompassTypeNames)
        if (name.Type == type)
            return name;
    return CompassTypeNames.back();
}

} // namespace render
