// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "WaylandSizeHints.h"

#include "WaylandClient.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

WaylandSizeHints::WaylandSizeHints(QWidget &window) : QObject(&window), m_window(window)
{
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        window.installEventFilter(this);
}

bool WaylandSizeHints::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *handle = m_window.windowHandle();
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // Before the window is shown on the platform, which makes its
            // xdg_toplevel with the limits of Qt's window.
            if (!handle || m_window.minimumSize() != m_window.maximumSize())
                break;
            m_own = m_window.minimumSize();
            handle->setMinimumSize(QSize());
            handle->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
            handle->removeEventFilter(this);
            handle->installEventFilter(this);
            if (m_imposed) {
                m_window.resize(m_own);
                m_imposed = true;
            }
            break;
        case QEvent::Hide:
            m_told.reset(); // its xdg_toplevel goes with it
            break;
        case QEvent::Resize:
            if (m_own.isValid()) {
                m_imposed = m_window.size() != m_own;
                Tell();
            }
            break;
        default:
            break;
        }
    } else if (watched == handle && event->type() == QEvent::Expose && m_own.isValid()) {
        // Before the first picture, with which the compositor maps the window.
        Tell();
    }
    return false;
}

void WaylandSizeHints::Tell()
{
    QWindow *handle = m_window.windowHandle();
    if (!handle)
        return;
    // The limits are the window's geometry on the compositor, with the
    // title bar Qt draws where the compositor draws none; none is 0 × 0.
    const QSize limits = m_imposed ? QSize(0, 0) : handle->frameGeometry().size();
    if (m_told == limits || !WaylandClient::SetSizeLimits(*handle, limits))
        return;
    m_told = limits;
    // They take effect with the next picture's commit.
    m_window.update();
}
