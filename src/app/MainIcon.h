// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QIcon>

class QWidget;

// The application icon MAINICON with a picture for every size it is drawn
// at, the 32-pixel one in 16 colours first. Needs the GUI application.
QIcon MainIcon();

// Gives the window MAINICON: at once without its two largest pictures,
// which are most of the icon's decoding and of what the window system is
// sent, and whole once the window's first picture is on the screen.
void SetMainIcon(QWidget &window);
