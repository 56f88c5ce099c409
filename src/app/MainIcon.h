// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QIcon>

class QWidget;

// The application icon MAINICON with a picture for every size it is drawn
// at, the 32-pixel one in 16 colours first. Needs the GUI application.
QIcon MainIcon();

// Gives the window MAINICON: at once its 32-pixel picture alone, which the
// window is mapped with, and the whole icon once the window's first picture
// is on the screen, so that decoding the other sizes does not delay it.
void SetMainIcon(QWidget &window);
