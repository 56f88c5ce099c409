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

#include <cmath>
#include <utility>
#include <cstdlib>

namespace {

constexpr Qt::WindowStates imposedStates = Qt::WindowMaximized | Qt::WindowFullScreen;

// How long a window manager may take to handle a request for the frame
// before the window is mapped without the answer. The wait ends once it has
// handled the request, answered or not: those that answer do in a few
// milliseconds when idle, mutter on two busy cores in up to 180 ms.
constexpr int frameAnswerMs = 1000;

// How long after a state is taken back the window manager's moves and
// sizes are answered, and how many times at most.
constexpr int returnMs = 1000;
constexpr int returnsAtMost = 4;

// How long a move must stand without a maximised or full screen state
// following it to be taken for the user's.
constexpr int moveSettlesMs = 100;

// How long a window manager may keep a state it was asked to take back
// before the window is withdrawn and mapped anew: those that take it back
// do in a few milliseconds; awesome 4.3 never does.
constexpr int stateStaysMs = 300;

// How long the window manager's answer to a move is waited for, and how far
// it may put the window off the place asked for to be taken for misreading
// it: by a frame's or a border's widths.
constexpr int answerMs = 500;
constexpr int misreadAtMost = 48;

} // namespace

WindowPlacement::WindowPlacement(QWidget &window) : QObject(&window), m_window(window)
{
    m_window.installEventFilter(this);
}

WindowPlacement::~WindowPlacement()
{
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeNativeEventFilter(this);
        X11Window::DestroyFence(m_fence);
    }
}

void WindowPlacement::OfferFixedSize()
{
    m_fixed = true;
    // Qt's own title bars (on Wayland) and the window manager's read the
    // buttons from these; no maximise button.
    m_window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

void WindowPlacement::KeepSize(const QSize &size)
{
    if (!m_fixed)
        OfferFixedSize();
    m_keptSize = size;
    m_window.setFixedSize(size);
}

QSize WindowPlacement::Room()
{
    return X11Window::Available() ? RoomFor(FrameAhead().value_or(QMargins())) : QSize();
}

// `frame` in device pixels, as the window manager says it.
QSize WindowPlacement::RoomFor(const QMargins &frame) const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QSizeF room = QSizeF(screen->availableGeometry().size()).shrunkBy(QMarginsF(frame) / screen->devicePixelRatio());
    return QSize(int(std::floor(room.width())), int(std::floor(room.height())));
}

// Where the window manager can say the frame before the mapping, it says
// it for the window as it will be offered: the platform window is made for
// the question, with the hints it maps with.
std::optional<QMargins> WindowPlacement::FrameAhead()
{
    if (m_frameAsked)
        return m_frameAhead;
    m_frameAsked = true;
    if (!X11Window::WindowManagerSupports("_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    m_window.winId();
    if (m_fixed)
        X11Window::OfferNoResize(m_window);
    m_frameAhead = X11Window::RequestFrameExtents(m_window, frameAnswerMs);
    return m_frameAhead;
}

void WindowPlacement::FirstShowing()
{
    // The window exists on the platform now and is not yet mapped: what the
    // window manager reads when it maps it is set here.
    if (X11Window::Available()) {
        if (m_fixed)
            X11Window::OfferNoResize(m_window);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    m_kept = m_window.geometry();
    if (m_centred) {
        const std::optional<QMargins> frame = FrameAhead();
        if (X11Window::Available()) {
            m_frameAwaited = true;
            if (X11Window::WindowManagerSupports("_NET_FRAME_EXTENTS")) {
                m_frame = std::make_unique<FrameExtents>(m_window);
                connect(m_frame.get(), &FrameExtents::Changed, this, &WindowPlacement::Framed, Qt::QueuedConnection);
            }
        }
        // Elsewhere Qt's own measure of the frame, in logical pixels.
        const QRect outer = m_window.frameGeometry();
        const QRect client = m_window.geometry();
        const QMarginsF own(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                            outer.bottom() - client.bottom());
        Centre(frame.value_or((own * m_window.devicePixelRatio()).toMargins()));
    }
    m_window.activateWindow();
}

QPoint WindowPlacement::CentredClient(const QRect &screen, const QSize &size, const QMargins &frame, qreal ratio)
{
    const QSize deviceScreen = (QSizeF(screen.size()) * ratio).toSize();
    const QSize outer = (QSizeF(size) * ratio).toSize().grownBy(frame);
    const QPoint client = FormScaling::CentredPosition(QRect(QPoint(), deviceScreen), outer)
                          + QPoint(frame.left(), frame.top());
    return screen.topLeft() + (QPointF(client) / ratio).toPoint();
}

// `frame` in device pixels, as the window manager says it.
void WindowPlacement::Centre(const QMargins &frame)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Its own size, whatever the window manager gave it meanwhile.
    const QSize size = m_keptSize.isValid() ? m_keptSize : m_window.size();
    m_placed = true;
    m_centredFor = frame;
    MoveTo(QRect(CentredClient(screen->geometry(), size, frame, m_window.devicePixelRatio()), size));
}

// The X server's pixels are device pixels, Qt's geometry logical ones:
// device pixels divided by the window's ratio from its screen's corner.
// A logical place lands on multiples of the ratio.
QPoint WindowPlacement::ToDevice(const QPoint &logical) const
{
    const QPoint origin = m_window.screen() ? m_window.screen()->geometry().topLeft() : QPoint();
    return origin + (QPointF(logical - origin) * m_window.devicePixelRatio()).toPoint();
}

QSize WindowPlacement::ToDevice(const QSize &logical) const
{
    return (QSizeF(logical) * m_window.devicePixelRatio()).toSize();
}

// Once the window is mapped and its frame known (said, or read from the
// windows where the window manager says none), the window is placed once
// more where its frame is not the one it was centred for, or where it
// landed off the place asked for by a frame's or a border's widths at most
// (a window manager that reads the place as its frame's: the move's answer
// takes that off). One that put it farther off places windows itself. Where
// nothing called for it at the mapping, a frame said later (enlightenment
// says it after the mapping) is waited for until the window is moved from
// outside.
void WindowPlacement::Framed()
{
    if (!m_frameAwaited || !m_mapped || m_window.windowState() & imposedStates || Returning())
        return;
    // A window manager that says frames, and has neither framed the window
    // nor said its frame yet, says it later. One that draws no frame of its
    // own may never say one: the window's own border is its frame then.
    const bool reparented = X11Window::Reparented(m_window);
    if (m_frame && !reparented && !X11Window::FrameExtents(m_window))
        return;
    // kwin maps the window in a frame of 1 x 1 pixels at the screen's corner
    // and gives the frame its size and place after, which a busy kwin sends
    // apart: the window is framed once its frame holds it, which the next
    // configure of the window or of its frame tells.
    m_framing = reparented && X11Window::CutByFrame(m_window);
    if (m_framing)
        return;
    const bool said = m_frame && reparented;
    const std::optional<QMargins> frame = said ? X11Window::FrameExtents(m_window) : X11Window::FrameFromTree(m_window);
    const std::optional<QPoint> at = X11Window::Position(m_window);
    if (!frame || !at)
        return; // said later
    m_frameSeen = true;
    if (!said)
        m_frameAwaited = false;
    // Fitted at the loading for no frame, where none was said then: laid
    // out again, smaller, and centred, where the frame leaves too little
    // room (a window manager may have put the window elsewhere for that).
    const QSize room = m_frameAhead || !m_keptSize.isValid() ? QSize() : RoomFor(*frame);
    const bool crowded = room.isValid() && (m_keptSize.width() > room.width() || m_keptSize.height() > room.height());
    if (crowded) {
        // Centred once the window manager has given the window its new
        // size, which it may move it for (kwin does).
        m_frameAwaited = false;
        m_centreWhenSized = *frame;
        emit Crowded(room);
        return;
    }
    const QPoint off = *at - ToDevice(m_kept.topLeft());
    if (std::abs(off.x()) > misreadAtMost || std::abs(off.y()) > misreadAtMost) {
        m_frameAwaited = false;
        return;
    }
    if (*frame == m_centredFor && off.isNull())
        return;
    m_frameAwaited = false;
    Centre(*frame);
}

void WindowPlacement::MoveTo(const QRect &geometry)
{
    ++m_moves;
    m_kept = geometry;
    if (m_mapped) {
        m_asked = geometry;
        m_askedAt.start();
        m_askedAgain = false;
        // Where no answer comes, asked again while a state is being taken
        // back.
        QTimer::singleShot(answerMs, this, &WindowPlacement::Return);
    }
    Request(geometry);
}

// Before the mapping the window is Qt's to place; once mapped, the window
// manager's, asked directly so that Qt's record of the window stays the
// window's own until the window manager answers.
void WindowPlacement::Request(const QRect &geometry)
{
    if (m_mapped) {
        m_askedFrom = X11Window::Geometry(m_window);
        X11Window::RequestGeometry(m_window, QRect(ToDevice(geometry.topLeft()) - m_misread, ToDevice(geometry.size())));
        // The window manager handles what it is sent in order: once it has
        // moved the fence, it has handled the request.
        if (!m_fence)
            m_fence = X11Window::MakeFence();
        m_passed = false;
        X11Window::PassFence(m_fence, m_fenceAt = 1 - m_fenceAt);
    } else
        m_window.setGeometry(geometry);
}

// The window manager's answer to the program's last move, once it has
// handled the move and carried it out: where it is off by a little, it
// misread the place, and is asked once more with that taken off (for every
// later move too).
void WindowPlacement::Landed()
{
    // Not yet the answer while the window manager still holds a state, nor
    // before it has handled the request: what it does before is its answer
    // to an earlier one (a busy kwin's to a resize).
    if (!Asking() || !m_passed || m_window.windowState() & imposedStates
        || X11Window::MaximisedOrFullScreen(m_window))
        return;
    const QRect asked = *m_asked;
    // Measured in the X server's pixels, finer than logical ones, as the
    // server has the window now, which Qt may not have read yet.
    const QRect real = X11Window::Geometry(m_window).value_or(
        QRect(ToDevice(m_window.geometry().topLeft()), ToDevice(m_window.size())));
    // Handled, and not yet carried out: awesome moves a window after it has
    // answered the request.
    if (real == m_askedFrom)
        return;
    if (real.size() != ToDevice(asked.size())) {
        // Put elsewhere: asked again, while a state is being taken back.
        m_asked.reset();
        Return();
        return;
    }
    const QPoint off = real.topLeft() - ToDevice(asked.topLeft());
    if (off.isNull() || m_askedAgain || std::abs(off.x()) > misreadAtMost || std::abs(off.y()) > misreadAtMost) {
        m_asked.reset();
        EndReturning();
        return;
    }
    m_askedAgain = true;
    // A window manager that draws no frame puts the window by its border,
    // which the request counts, and which it may change just then (for a
    // state it leaves): asked once more, nothing learnt.
    if (X11Window::Reparented(m_window))
        m_misread += off;
    Request(asked);
}

// Once the window manager has the window back in its normal state, mapped,
// at the kept size and place, what moves it from then on is the user.
void WindowPlacement::EndReturning()
{
    if (!Returning() || m_withdrawn || X11Window::Withdrawn(m_window) || X11Window::MaximisedOrFullScreen(m_window))
        return;
    if (X11Window::Geometry(m_window) == QRect(ToDevice(m_kept.topLeft()), ToDevice(m_kept.size())))
        m_returning.invalidate();
}

bool WindowPlacement::Asking()
{
    if (m_asked && m_askedAt.elapsed() >= answerMs)
        m_asked.reset();
    return m_asked.has_value();
}

void WindowPlacement::MovedFromOutside()
{
    if (Asking()) {
        Landed();
        return;
    }
    if (Returning()) {
        Return();
        return;
    }
    if (m_window.windowState() & imposedStates)
        return; // the window manager's, taken back with the state
    if (m_placed && m_window.isVisible()) {
        // A window manager may move the window first and say the state it
        // moves it for after: a move is the user's, or a tiling window
        // manager's, once no such state and no move of the program's own
        // has followed it for a while, and the window manager has made the
        // frame that holds the window.
        QTimer::singleShot(moveSettlesMs, this, [this, at = m_window.geometry(), states = m_states, moves = m_moves] {
            if (states == m_states && moves == m_moves && !Returning() && !(m_window.windowState() & imposedStates)
                && !m_framing) {
                m_kept = at;
                // Put there from outside once its frame was known: not
                // placed again for its frame.
                if (m_frameSeen)
                    m_frameAwaited = false;
            }
        });
    }
}

// A size the window manager gives the window, as the X server has it: its
// own, or one imposed all the same (a tile), answered with one request for
// its own size, which a floating window manager grants. Asked again only
// when the window manager gives another size, or moves the window at that
// size (floats it), never for its answer to the request itself.
void WindowPlacement::SizeSeen(const QRect &real)
{
    if (!m_keptSize.isValid() || m_window.windowState() & imposedStates || X11Window::MaximisedOrFullScreen(m_window))
        return;
    if (real.size() == ToDevice(m_keptSize)) {
        m_imposed.reset();
        m_mayWithdraw = true;
        if (const std::optional<QMargins> frame = std::exchange(m_centreWhenSized, std::nullopt))
            Centre(*frame);
        return;
    }
    if (m_imposed == real)
        return;
    m_imposed = real;
    X11Window::RequestSize(m_window, ToDevice(m_keptSize));
}

// A frame given a size without the window (evilwm's for a size imposed)
// that cuts the window: the window asks for its own size, which gives the
// frame its size again; once for each size of the frame.
void WindowPlacement::FrameSized()
{
    if (m_window.windowState() & imposedStates || X11Window::MaximisedOrFullScreen(m_window)
        || !X11Window::CutByFrame(m_window))
        return;
    X11Window::RequestSize(m_window, ToDevice(m_keptSize));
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
    if (!X11Window::MaximisedOrFullScreen(m_window)) {
        // The state gone: the window back where it was, if it is not yet.
        Return();
        return;
    }
    ++m_states;
    StartReturning();
    X11Window::LeaveMaximisedAndFullScreen(m_window);
    QTimer::singleShot(stateStaysMs, this, &WindowPlacement::WithdrawIfStateStays);
}

// A window manager that does not take a state back when asked lets the
// window go when it is withdrawn; mapped again without the state, the window
// is managed anew, where it was.
void WindowPlacement::WithdrawIfStateStays()
{
    if (m_withdrawn || !m_mayWithdraw || !X11Window::MaximisedOrFullScreen(m_window))
        return;
    m_withdrawn = true;
    m_mayWithdraw = false;
    X11Window::Withdraw(m_window);
}

void WindowPlacement::MappedAgain()
{
    if (!m_withdrawn || !X11Window::Withdrawn(m_window))
        return;
    m_withdrawn = false;
    StartReturning();
    X11Window::MapAgain(m_window, ToDevice(m_kept.topLeft()));
}

void WindowPlacement::StartReturning()
{
    m_returning.start();
    m_returns = returnsAtMost;
}

bool WindowPlacement::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_keptSize.isValid() && X11Window::IsPropertyChange(eventType, message, m_window, "_NET_WM_STATE")) {
        QMetaObject::invokeMethod(this, &WindowPlacement::TakeBackX11State, Qt::QueuedConnection);
    } else if (X11Window::IsPropertyChange(eventType, message, m_window, "WM_STATE")) {
        QMetaObject::invokeMethod(this, &WindowPlacement::MappedAgain, Qt::QueuedConnection);
    } else if (const std::optional<QRect> real = X11Window::Configured(eventType, message, m_window)) {
        QMetaObject::invokeMethod(this, [this, real = *real] { SizeSeen(real); }, Qt::QueuedConnection);
        if (m_framing)
            QMetaObject::invokeMethod(this, &WindowPlacement::Framed, Qt::QueuedConnection);
    } else if (const std::optional<QRect> fence = X11Window::WindowConfigured(eventType, message, m_fence)) {
        if (fence->x() == m_fenceAt && !m_passed) {
            m_passed = true;
            QMetaObject::invokeMethod(this, &WindowPlacement::Landed, Qt::QueuedConnection);
        }
    } else if (const std::optional<QRect> frame =
                   m_frameWindow ? X11Window::WindowConfigured(eventType, message, *m_frameWindow) : std::nullopt) {
        if (frame->size() != m_frameSize) {
            m_frameSize = frame->size();
            QMetaObject::invokeMethod(this, &WindowPlacement::FrameSized, Qt::QueuedConnection);
        }
        if (m_framing)
            QMetaObject::invokeMethod(this, &WindowPlacement::Framed, Qt::QueuedConnection);
    } else if (X11Window::IsMapping(eventType, message, m_window)) {
        m_mapped = true;
        if (m_keptSize.isValid())
            m_frameWindow = X11Window::WatchFrame(m_window);
        QMetaObject::invokeMethod(this, &WindowPlacement::Framed, Qt::QueuedConnection);
    }
    return false;
}

bool WindowPlacement::Returning() const
{
    return m_returning.isValid() && !m_returning.hasExpired(returnMs) && m_returns > 0;
}

// Back to the kept size and place, while a state is being taken back.
void WindowPlacement::Return()
{
    if (!Returning() || m_window.windowState() & imposedStates || Asking())
        return;
    if (m_window.geometry() == m_kept) {
        EndReturning();
        return;
    }
    --m_returns;
    MoveTo(m_kept);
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
        MovedFromOutside();
        break;
    default:
        break;
    }
    return false;
}
