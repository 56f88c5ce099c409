// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TPanel.h"

#include "Accessibility.h"

TPanel::TPanel(QWidget *parent) : QFrame(parent)
{
    Accessibility::Install();
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}
