// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Prints one line per paint, "side heading type digest", the digest taken
// over everything the pass did. Built as the program is, with no
// optimisation and the C library's sine and cosine, and with the portable
// arithmetic (on another processor too): every output must be the same to
// the letter.
#include "PaintBoxes.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

using enum render::TCompassType;

namespace {

std::uint64_t Digest(const std::string &text)
{
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

void Paint(int side, std::int32_t heading, render::TCompassType type)
{
    std::ostringstream trace;
    render::BlankCanvas blank(23, 19);
    render::RecordingCanvas recorder(blank, trace);
    FixedBox box(side, side, recorder);
    FixedInputs inputs(heading, type);
    render::CompassPaint(box, inputs);
    std::printf("%d %d %d %016llx\n", side, heading, static_cast<int>(type),
                static_cast<unsigned long long>(Digest(trace.str())));
}

} // namespace

int main()
{
    for (const auto type : {ctRotateDial, ctRotatePointer})
        for (int heading = -3600; heading <= 3600; ++heading)
            Paint(433, heading, type);
    for (int side = 0; side <= 1000; side += side < 100 ? 1 : 37)
        for (int heading : {0, 45, 90, 359, 360})
            Paint(side, heading, ctRotateDial);
    // Headings over the whole 32-bit range on odd sides, from a fixed seed;
    // the engine's output is the same wherever the library comes from.
    std::mt19937 random(20261222);
    for (int i = 0; i < 4000; ++i) {
        const auto heading = static_cast<std::int32_t>(random());
        const int side = 61 + 2 * static_cast<int>(random() % 470);
        Paint(side, heading, i % 2 ? ctRotatePointer : ctRotateDial);
    }
    for (std::int32_t heading : {-2147483647 - 1, -2147483647, 2147483647})
        for (const auto type : {ctRotateDial, ctRotatePointer})
            Paint(433, heading, type);
}
