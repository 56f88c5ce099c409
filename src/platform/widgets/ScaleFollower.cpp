// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "ScaleFollower.h"

#include "WaylandClient.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

ScaleFollower::ScaleFollower(QWidget &window) : QObject(&window), m_window(window)
{
    window.installEventFilter(this);
    connect(new WaylandClient::Outputs(this), &WaylandClient::Outputs::Done, this, &ScaleFollower::Check);
}

bool ScaleFollower::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *handle = m_window.windowHandle();
    if (watched == &m_window && event->type() == QEvent::Show && handle) {
        // Its window on the platform exists once shown. A change of the
        // output's scale is seen at the output's done, and also as an
        // expose (where the compositor sends a configure with it) and a
        // change of the screen's geometry (of its logical size).
        handle->removeEventFilter(this);
        handle->installEventFilter(this);
        connect(handle, &QWindow::screenChanged, this, &ScaleFollower::Watch, Qt::UniqueConnection);
        Watch(handle->screen());
    } else if (watched == handle && event->type() == QEvent::Expose) {
        Check();
    }
    return false;
}

void ScaleFollower::Watch(QScreen *screen)
{
    if (screen == m_screen)
        return;
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (screen)
        connect(screen, &QScreen::geometryChanged, this, &ScaleFollower::Check);
    Check();
}

void ScaleFollower::Check()
{
    if (m_following || !Parted())
        return;
    m_following = true;
    QMetaObject::invokeMethod(this, &ScaleFollower::Follow, Qt::QueuedConnection);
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
    QWindow *handle = m_window.windowHandle();
    const qreal ratio = handle->screen()->devicePixelRatio();
    if (ratio == m_followed)
        return;
    m_followed = ratio;
    const bool active = m_window.isActiveWindow();
    // Qt ties the active window's focus changes to the application's as it
    // activates it and unties them as another window takes the focus, not
    // as this one is hidden: untied here, they are tied once when it is
    // active again, and each focus change asks the compositor once to
    // activate the window, not once more for every remaking.
    disconnect(handle, &QWindow::focusObjectChanged, qGuiApp, nullptr);
    m_window.hide();
    handle->destroy();
    m_window.show();
    if (active)
        m_window.activateWindow();
}
