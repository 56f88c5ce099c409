// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QLabel>

// A line of text that reports a click: the left mouse button pressed and
// released over it. It takes no keyboard focus. Assistive technology sees a
// link named by its text, whose press action is a click.
class TStaticText : public QLabel {
    Q_OBJECT

public:
    explicit TStaticText(QWidget *parent = nullptr);

signals:
    void OnClick(QObject *Sender);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};
