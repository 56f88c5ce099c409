// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QTest>
#include <QWidget>

// Shows the window and makes it the active one, as a click on it would, so
// that it takes the keyboard; false where it never becomes active. Call it
// as QVERIFY(ShowActive(window)), so that a test stops there.
[[nodiscard]] inline bool ShowActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}
