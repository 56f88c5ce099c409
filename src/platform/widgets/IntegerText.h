// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QStringView>

#include <optional>

// Reads a whole number from text the way the spin field does (the grammar
// and its 32-bit limits: docs/window.md, "The heading field"); nothing for
// any other text.
std::optional<int> ReadWholeNumber(QStringView text);
