// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TStaticText.h"

#include <QMouseEvent>

// The press handler records in m_pressed whether the left button went down, and the release
// handler uses and clears it to decide on OnClick.
TStaticText::TStaticText(QWidget *parent) : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TStaticText::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TStaticText::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt delivers the release to the widget that was pressed even when the pointer has left it, so
    // the position is checked.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit OnClick(this);
}
