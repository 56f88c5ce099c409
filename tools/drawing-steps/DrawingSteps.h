// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QString>

#include <vector>

// The compass after each step of the real pass on the Qt surface (face and
// ring, ticks, labels, pointer), heading 45 in both modes: the pass with
// its drawing calls cut short where the next step's first one would come.
struct StepPicture {
    QString Name; // "dial-1-face-and-ring" ... "pointer-4-pointer"
    QImage Image;
};

inline constexpr int StepSide = 240;
inline constexpr int StepHeading = 45;

std::vector<StepPicture> DrawingSteps();
