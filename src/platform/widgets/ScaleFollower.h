// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QPointer>

class QScreen;
class QWidget;

// Keeps a window drawn at its screen's scale. Qt 6.4's Wayland platform takes
// an output's scale when the window enters the output, and misses a change of
// the scale of the output it is on (the desktop's display settings changed
// while the program runs): the window would go on drawing at the old scale,
// enlarged by the compositor. Where the screen's device pixel ratio and the
// window's part, the window is made anew on the platform, which takes the
// screen's scale, and shown again as it was; its layout stays. The change is
// seen whatever the compositor sends with it: a new configure (an expose),
// or the output's scale alone (the screen's new logical geometry).
class ScaleFollower : public QObject {
public:
    // Follows `window`, a top-level widget, as a child of it.
    explicit ScaleFollower(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Watch(QScreen *screen);
    void Check();
    bool Parted() const;
    void Follow();

    QWidget &m_window;
    QPointer<QScreen> m_screen; // the window's screen, watched for its changes
    bool m_following = false;
    qreal m_followed = 0; // the screen's ratio the window was last made anew for
};
