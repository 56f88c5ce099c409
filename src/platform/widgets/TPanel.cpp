// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TPanel.h"

TPanel::TPanel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}
