// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "DrawingSteps.h"

#include "CompassType.h"
#include "FirstDrawingCalls.h"
#include "ImageBox.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

using Call = FirstDrawingCalls::Call;

// Each step ends before the first drawing call of the next: the first
// tick, the first label, the first pointer triangle; the last with the pass.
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

QImage Paint(render::TCompassType type, int limit, std::vector<Call> *calls = nullptr)
{
    ImageBox box(StepSide, StepSide);
    FirstDrawingCalls front(box.Surface(), limit);
    box.DrawThrough(&front);
    box.Paint(StepHeading, type);
    box.DrawThrough(nullptr);
    if (calls)
        *calls = front.Calls();
    return box.Image();
}

} // namespace

std::vector<StepPicture> DrawingSteps()
{
    std::vector<StepPicture> pictures;
    for (const render::TCompassType type : {render::TCompassType::ctRotateDial, render::TCompassType::ctRotatePointer}) {
        const std::string_view mode = render::NamesOf(type).Word;
        std::vector<Call> calls;
        Paint(type, -1, &calls);
        for (int step = 0; step < int(std::size(Steps)); ++step) {
            const std::optional<Call> next = Steps[step].next;
            const int limit = next ? int(std::find(calls.begin(), calls.end(), *next) - calls.begin()) : -1;
            pictures.push_back({QStringLiteral("%1-%2-%3").arg(QLatin1String(mode.data(), qsizetype(mode.size()))).arg(step + 1).arg(QLatin1String(Steps[step].name)),
                                Paint(type, limit)});
        }
    }
    return pictures;
}
