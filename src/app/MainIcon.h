// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QIcon>

// The application icon MAINICON with a picture for every size it is drawn
// at, the 32-pixel one in 16 colours first. Needs the GUI application.
QIcon MainIcon();
