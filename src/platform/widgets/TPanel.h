// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QFrame>

// A container with a raised bevel one pixel wide, holding controls of the
// form's layout.
//
// DoubleBuffered asks that each repaint of the panel be composed off screen
// and shown in one copy. Qt's widgets always paint that way: a repaint of any
// part of a window is drawn into the window's backing store, background
// first and children over it, and flushed to the screen in one step. The
// flag records the request so that the form can make it, and reads back.
class TPanel : public QFrame {
    Q_OBJECT
    Q_CLASSINFO("LayoutContainer", "true")
    Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE setDoubleBuffered)

public:
    explicit TPanel(QWidget *parent = nullptr);

    bool DoubleBuffered() const { return m_doubleBuffered; }
    void setDoubleBuffered(bool on) { m_doubleBuffered = on; }

private:
    bool m_doubleBuffered = false;
};
