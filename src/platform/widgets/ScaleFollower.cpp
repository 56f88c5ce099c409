// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "ScaleFollower.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

ScaleFollower::ScaleFollower(QWidget &window) : QObject(&window), m_window(window)
{
    window.installEventFilter(this);
}

bool ScaleFollower::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *handle = m_window.windowHandle();
    if (watched == &m_window && event->type() == QEvent::Show && handle) {
        // Its window on the platform exists once shown; a change of the
        // output it is on exposes it again.
        handle->removeEventFilter(this);
        handle->installEventFilter(this);
    } else if (watched == handle && event->type() == QEvent::Expose && !m_following && Parted()) {
        m_following = true;
        QMetaObject::invokeMethod(this, &ScaleFollower::Follow, Qt::QueuedConnection);
    }
    return false;
}

bool ScaleFollower::Parted() const
{
    const QWindow *handle = m_window.windowHandle();
    return handle && handle->screen() && handle->isExposed()
        && handle->devicePixelRatio() != handle->screen()->devicePixelRatio();
}

void ScaleFollower::Follow()
{
    m_following = false;
    // Once for each ratio the screen takes: a platform that keeps the
    // window at another one is not asked again.
    if (!Parted() || !m_window.isVisible())
        return;
    const qreal ratio = m_window.windowHandle()->screen()->devicePixelRatio();
    if (ratio == m_followed)
        return;
    m_followed = ratio;
    const bool active = m_window.isActiveWindow();
    m_window.hide();
    m_window.windowHandle()->destroy();
    m_window.show();
    if (active)
        m_window.activateWindow();
}
