// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QFrame>

// A container with a raised bevel one pixel wide, holding controls of the
// form's layout. DoubleBuffered only records the request: Qt composes every
// repaint of a window in its backing store and shows it in one copy anyway.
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
