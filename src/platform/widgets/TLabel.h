// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QLabel>

// A caption drawn on its parent; it takes no keyboard focus.
class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget *parent = nullptr) : QLabel(parent) { setFocusPolicy(Qt::NoFocus); }
};
