// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Paints the compass on the Qt surface many times over, the heading and the
// compass type changing between passes, and prints the process's memory and
// the label fonts alive as it goes. Memory that keeps growing, or more than
// one font alive after a pass, shows something kept that should have gone.
//   compass-soak [passes] [mix|dial|pointer] [side] [dpi]
//                                         (default 100000, mix, 433, 96)
// The mix goes round the compass types; dial and pointer keep to one, so
// that a count of instructions can tell their paints apart. The side and
// the pixels per inch take the compass to the tool's extremes.
#include "ImageBox.h"

#include <QGuiApplication>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in kB.
long StatusKb(const std::string &key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Report(const char *when, long passes)
{
    std::printf("%-6s passes %7ld  VmRSS %6ld kB  VmHWM %6ld kB  ru_maxrss %6ld kB  fonts alive %d\n",
                when, passes, StatusKb("VmRSS:"), StatusKb("VmHWM:"), MaxRssKb(),
                render::Font::Alive());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const long total = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    const std::string_view mode = argc > 2 ? argv[2] : "mix";
    // One compass type throughout, or the mix, which goes round them all.
    const std::optional<render::TCompassType> fixedType = render::CompassTypeOfWord(mode);
    if (mode != "mix" && !fixedType) {
        std::fprintf(stderr, "compass-soak: the mode is mix, dial, pointer or none, not %s\n", argv[2]);
        return 2;
    }
    const long side = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 433;
    const long dpi = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 96;
    if (side < 1 || side > 16384 || dpi < 1 || dpi > 2400) {
        std::fprintf(stderr, "compass-soak: the side is 1 to 16384 and the dpi 1 to 2400\n");
        return 2;
    }

    // The window's box: 24 pixels taller than wide until the first pass
    // squares it.
    ImageBox box(static_cast<int>(side), static_cast<int>(side) + 24, static_cast<int>(dpi));
    // A heading that moves on by 7 degrees with every pass, across the
    // field's whole range (a new direction for 360 passes), and a compass
    // type that goes round dial, pointer and none, or stays as asked.
    std::int32_t heading = -3600;
    std::size_t mixed = 0;
    render::TCompassType type = fixedType.value_or(render::CompassTypeNames[mixed].Type);
    box.Paint(heading, type); // the first pass loads the fonts and sizes the image
    Report("start", 1);

    const auto began = std::chrono::steady_clock::now();
    const long step = total >= 10 ? total / 10 : 1;
    for (long i = 1; i <= total; ++i) {
        heading = heading >= 3593 ? -3600 : heading + 7;
        if (!fixedType) {
            mixed = (mixed + 1) % render::CompassTypeNames.size();
            type = render::CompassTypeNames[mixed].Type;
        }
        box.Paint(heading, type);
        if (i % step == 0 && i != total)
            Report("", i);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    Report("end", total);
    std::printf("%ld passes in %.2f s, %.1f us a pass\n", total, took.count(),
                took.count() * 1e6 / double(total));
    return 0;
}
