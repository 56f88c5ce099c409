// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TPanel.h"

TPanel::TPanel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

void TPanel::setDoubleBuffered(bool on)
{
    if (on == m_doubleBuffered)
        return;
    m_doubleBuffered = on;
    emit DoubleBufferedChanged(on);
}
