// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

// Paints the compass after each step of the pass, in both modes, into PNGs
// in the folder it is given: the real pass on the Qt surface, its drawing
// calls cut short where the next step's first one would come.
#include "FirstDrawingCalls.h"
#include "ImageBox.h"

#include <QDir>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>

namespace {

constexpr int Side = 240;
constexpr int Heading = 45;

using Call = FirstDrawingCalls::Call;

// The steps of the pass, each ending before the first drawing call of the
// next: the first tick, the first label, the first pointer triangle; the
// last ends with the pass.
struct Step {
    const char *name;
    std::optional<Call> next;
};
constexpr Step Steps[] = {
    {"face-and-ring", Call::MoveTo},
    {"ticks", Call::TextOut},
    {"labels", Call::Polygon},
    {"pointer", std::nullopt},
};

QImage Paint(int type, int limit, std::vector<Call> *calls = nullptr)
{
    ImageBox box(Side, Side);
    FirstDrawingCalls front(box.Surface(), limit);
    box.DrawThrough(&front);
    box.Paint(Heading, type);
    box.DrawThrough(nullptr);
    if (calls)
        *calls = front.Calls();
    return box.Image();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("Usage: drawing-steps FOLDER\n"
                   "Writes the compass after each step of the pass, heading 45 in both modes,\n"
                   "as FOLDER/dial-1-face-and-ring.png ... FOLDER/pointer-4-pointer.png.\n",
                   stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const auto &[type, mode] : {std::pair{0, "dial"}, std::pair{1, "pointer"}}) {
        std::vector<Call> calls;
        Paint(type, -1, &calls);
        for (int step = 0; step < int(std::size(Steps)); ++step) {
            const std::optional<Call> next = Steps[step].next;
            const int limit = next ? int(std::find(calls.begin(), calls.end(), *next) - calls.begin()) : -1;
            const QString file = folder.filePath(
                QStringLiteral("%1-%2-%3.png").arg(QLatin1String(mode)).arg(step + 1).arg(QLatin1String(Steps[step].name)));
            if (!Paint(type, limit).save(file, "PNG")) {
                std::fprintf(stderr, "drawing-steps: cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
