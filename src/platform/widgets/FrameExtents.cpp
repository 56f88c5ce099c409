// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "FrameExtents.h"

#include "X11Window.h"

#include <QCoreApplication>
#include <QWidget>

// Listens to the application's native events to tell when the window's frame widths are announced,
// and works the widths out anew at each call of Margins, so no measure is kept that could go
// stale.
FrameExtents::FrameExtents(QWidget &window) : m_window(window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameExtents::~FrameExtents()
{
    // The application object may already be gone, and instance() is then null.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

QMargins FrameExtents::Margins() const
{
    if (const std::optional<QMargins> said = X11Window::FrameExtents(m_window))
        return *said;
    const QRect frame = m_window.frameGeometry();
    const QRect client = m_window.geometry();
    const QMarginsF own(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    // Qt measures both rectangles in logical pixels, so the differences are scaled before they are
    // rounded.
    return (own * m_window.devicePixelRatio()).toMargins();
}

bool FrameExtents::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (X11Window::IsPropertyChange(eventType, message, m_window, "_NET_FRAME_EXTENTS"))
        emit Changed();
    // The event is only observed: false lets Qt go on handling it.
    return false;
}
