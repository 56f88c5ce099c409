// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "WindowPlacement.h"

#include "FormScaling.h"
#include "FrameExtents.h"
#include "X11Window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

constexpr Qt::WindowStates imposedStates = Qt::WindowMaximized | Qt::WindowFullScreen;

// How long a window manager may take to answer a request for the frame
// before the window is mapped without the answer: those that answer do in a
// few milliseconds, fluxbox lists the request and never answers.
constexpr int frameAnswerMs = 100;

// How long after a state is taken back the window manager's moves and
// sizes are answered, and how many times at most.
constexpr int returnMs = 1000;
constexpr int returnsAtMost = 4;

// How long a move must stand without a maximised or full screen state
// following it to be taken for the user's.
constexpr int moveSettlesMs = 100;

} // namespace

WindowPlacement::WindowPlacement(QWidget &window) : QObject(&window), m_window(window)
{
    m_window.installEventFilter(this);
}

WindowPlacement::~WindowPlacement()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

void WindowPlacement::KeepSize(const QSize &size)
{
    m_keptSize = size;
    m_window.setFixedSize(size);
    // Qt's own title bars (on Wayland) and the window manager's read the
    // buttons from these; no maximise button.
    m_window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

QRect WindowPlacement::Kept() const
{
    return QRect(m_place, m_keptSize.isValid() ? m_keptSize : m_window.size());
}

void WindowPlacement::FirstShowing()
{
    // The window exists on the platform now and is not yet mapped: what the
    // window manager reads when it maps it is set here.
    if (m_keptSize.isValid() && X11Window::Available()) {
        X11Window::OfferNoResize(m_window);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    if (m_centred) {
        std::optional<QMargins> frame;
        if (X11Window::WindowManagerSupports("_NET_REQUEST_FRAME_EXTENTS"))
            frame = X11Window::RequestFrameExtents(m_window, frameAnswerMs);
        if (!frame && X11Window::WindowManagerSupports("_NET_FRAME_EXTENTS")) {
            m_frame = std::make_unique<FrameExtents>(m_window);
            connect(m_frame.get(), &FrameExtents::Changed, this, &WindowPlacement::FrameSaid, Qt::QueuedConnection);
        }
        // Elsewhere Qt's own measure of the frame.
        const QRect outer = m_window.frameGeometry();
        const QRect client = m_window.geometry();
        Centre(frame.value_or(QMargins(client.left() - outer.left(), client.top() - outer.top(),
                                       outer.right() - client.right(), outer.bottom() - client.bottom())));
    }
    m_window.activateWindow();
}

void WindowPlacement::Centre(const QMargins &frame)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = m_window.size();
    const QPoint topLeft = FormScaling::CentredPosition(screen->geometry(), size.grownBy(frame));
    m_place = topLeft + QPoint(frame.left(), frame.top());
    m_placed = true;
    // Placed by the client area: Qt would place the frame by its own
    // measure of it, which may be out of date.
    m_window.setGeometry(QRect(m_place, size));
}

void WindowPlacement::FrameSaid()
{
    if (!m_frame)
        return;
    const QMargins frame = m_frame->Margins();
    m_frame.reset();
    // Placed with no frame; unless the user has moved it since.
    if (m_window.geometry().topLeft() == m_place)
        Centre(frame);
}

void WindowPlacement::TakeBackState()
{
    const Qt::WindowStates state = m_window.windowState();
    if (!(state & imposedStates))
        return;
    StartReturning();
    m_window.setWindowState(state & ~imposedStates);
    Return();
}

// Qt misses a state the window manager sets again after it has deleted the
// property (fluxbox does, once no state is left), so on X11 the property is
// read and the state taken back here as well.
void WindowPlacement::TakeBackX11State()
{
    if (!X11Window::MaximisedOrFullScreen(m_window))
        return;
    ++m_states;
    StartReturning();
    X11Window::LeaveMaximisedAndFullScreen(m_window);
}

void WindowPlacement::StartReturning()
{
    m_returning.start();
    m_returns = returnsAtMost;
}

bool WindowPlacement::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (X11Window::IsPropertyChange(eventType, message, m_window, "_NET_WM_STATE"))
        QMetaObject::invokeMethod(this, &WindowPlacement::TakeBackX11State, Qt::QueuedConnection);
    return false;
}

bool WindowPlacement::Returning() const
{
    return m_returning.isValid() && !m_returning.hasExpired(returnMs) && m_returns > 0;
}

// Back to the kept size and place, while a state is being taken back.
void WindowPlacement::Return()
{
    if (!Returning() || m_window.windowState() & imposedStates || m_window.geometry() == Kept())
        return;
    --m_returns;
    m_window.setGeometry(Kept());
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (!m_shown) {
            m_shown = true;
            FirstShowing();
        }
        break;
    case QEvent::WindowStateChange:
        if (m_keptSize.isValid() && m_window.windowState() & imposedStates) {
            ++m_states;
            // After the change has reached the window in full.
            QMetaObject::invokeMethod(this, &WindowPlacement::TakeBackState, Qt::QueuedConnection);
        } else {
            Return();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (Returning()) {
            Return();
        } else if (m_window.windowState() & imposedStates) {
            // The window manager's, taken back with the state.
        } else if (m_keptSize.isValid() && m_window.size() != m_keptSize) {
            // A size imposed from outside despite the size hints.
            m_window.resize(m_keptSize);
        } else if (event->type() == QEvent::Move && m_placed && m_window.isVisible()) {
            // A window manager may move the window first and say the state
            // it moves it for after: a move is the user's once no such state
            // has followed it for a while.
            QTimer::singleShot(moveSettlesMs, this, [this, at = m_window.geometry().topLeft(), states = m_states] {
                if (states == m_states && !Returning() && !(m_window.windowState() & imposedStates))
                    m_place = at;
            });
        }
        break;
    default:
        break;
    }
    return false;
}
