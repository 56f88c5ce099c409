// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "WindowPlacement.h"

#include "FormScaling.h"
#include "FrameExtents.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

WindowPlacement::WindowPlacement(QWidget &window) : QObject(&window), m_window(window)
{
    m_window.installEventFilter(this);
}

WindowPlacement::~WindowPlacement()
{
    if (m_frame)
        qApp->removeEventFilter(this);
}

void WindowPlacement::KeepSize(const QSize &size)
{
    m_keptSize = size;
    if (size.isValid())
        m_window.setFixedSize(size);
}

void WindowPlacement::Centre()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !m_frame)
        return;
    const QMargins frame = m_frame->Margins();
    const QSize size = m_window.size();
    const QPoint topLeft = FormScaling::CentredPosition(screen->geometry(), size.grownBy(frame));
    // Placed by the client area: Qt would place the frame by its own
    // measure of it, which may be out of date.
    m_window.setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), size));
}

void WindowPlacement::EndPlacing()
{
    qApp->removeEventFilter(this);
    m_frame.reset();
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::Show:
            if (m_shown || !m_centred)
                break;
            m_shown = true;
            // The window manager frames the window after it is shown: centre
            // it now as well as the frame is known, and again each time the
            // window manager reports the frame anew, until the user first
            // acts in it.
            m_frame = std::make_unique<FrameExtents>(m_window);
            connect(m_frame.get(), &FrameExtents::Changed, this, &WindowPlacement::Centre);
            Centre();
            qApp->installEventFilter(this);
            break;
        case QEvent::Resize:
            // A size imposed from outside despite the size hints (a platform
            // that maximises anyway) is answered with the size kept.
            if (m_keptSize.isValid() && m_window.size() != m_keptSize)
                m_window.resize(m_keptSize);
            break;
        default:
            break;
        }
    }
    // The first press of a key or a mouse button in the window ends the
    // placing.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        if (auto *widget = qobject_cast<QWidget *>(watched); m_frame && widget && widget->window() == &m_window)
            EndPlacing();
        break;
    default:
        break;
    }
    return false;
}
