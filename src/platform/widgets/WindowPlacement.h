// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

class FrameExtents;
class QWidget;

// Where a top-level window goes, what size it keeps and in which state: one
// model of the dealings with the window manager, each observation answered
// once for each change the window manager makes (docs/window.md has the
// table of observations and actions).
// - Centred once, at its first showing, on the primary screen with its
//   frame: for the frame the window manager says before the mapping, and
//   once more at the mapping, or when it says the frame anew, where the
//   frame then differs or the window landed off the place asked for.
// - A kept size: offered as a window that can be moved, minimised and
//   closed, not resized or maximised. A size imposed all the same (a tile),
//   read from the X server, is answered once with a request for the kept
//   size; a maximised or full-screen state is taken back, by the window
//   manager or by mapping the window anew, once for each state it sets.
// - The program's own moves are checked against where the window lands: a
//   reparenting window manager that misreads the place asked for by a fixed
//   offset is asked again with that offset taken off.
// - At its first showing the window asks for the keyboard focus.
class WindowPlacement : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit WindowPlacement(QWidget &window);
    ~WindowPlacement() override;

    void SetCentred(bool on) { m_centred = on; }
    bool Centred() const { return m_centred; }
    // Offers the window manager a window that keeps its size: to be called
    // before the window exists on the platform.
    void OfferFixedSize();
    // Hold the window at `size`.
    void KeepSize(const QSize &size);
    // The largest client area, in logical pixels, that fits the primary
    // screen's work area with the frame the window manager says it will
    // draw (none where it cannot say it before the mapping); invalid off
    // X11, where the program does not place its window.
    QSize Room();
    // Where the window's client area belongs, once placed: where it was
    // placed, or where the user or a tiling window manager last put it.
    QPoint Place() const { return m_kept.topLeft(); }

    // Where a client area of `size` goes on `screen` (both in logical
    // pixels) for its frame of `frame` device pixels to be centred, at a
    // device pixel ratio of `ratio`: centred in device pixels, where the
    // window manager measures the frame, then the nearest logical place.
    static QPoint CentredClient(const QRect &screen, const QSize &size, const QMargins &frame, qreal ratio);

signals:
    // The window with its frame, told only after the mapping, does not fit
    // the primary screen's work area: the largest client area that does.
    void Crowded(const QSize &room);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QSize RoomFor(const QMargins &frame) const;
    std::optional<QMargins> FrameAhead();
    void FirstShowing();
    void Centre(const QMargins &frame);
    void Framed();
    void MoveTo(const QRect &geometry);
    QPoint ToDevice(const QPoint &logical) const;
    QSize ToDevice(const QSize &logical) const;
    void Request(const QRect &geometry);
    bool Asking();
    void Landed();
    void MovedFromOutside();
    void SizeSeen(const QRect &real);
    void FrameSized();
    void TakeBackState();
    void TakeBackX11State();
    void WithdrawIfStateStays();
    void MappedAgain();
    void StartReturning();
    bool Returning() const;
    void EndReturning();
    void Return();

    QWidget &m_window;
    bool m_centred = false;
    bool m_fixed = false;
    // The frame as the window manager said it before the mapping, asked once.
    bool m_frameAsked = false;
    std::optional<QMargins> m_frameAhead;
    bool m_shown = false;
    QSize m_keptSize;
    // The window's own place and size in the normal state.
    QRect m_kept;
    bool m_placed = false;
    // From the first showing until the window is moved from outside, on
    // X11: the frame said at and after the mapping (watched by m_frame), or
    // read at the mapping, and the frame the window was last centred for.
    bool m_frameAwaited = false;
    std::unique_ptr<FrameExtents> m_frame;
    QMargins m_centredFor;
    bool m_frameSeen = false;
    // Mapped in a frame that does not hold it yet.
    bool m_framing = false;
    // Laid out again for a frame told after the mapping: centred for it
    // once the window has its new size.
    std::optional<QMargins> m_centreWhenSized;
    // The program's last move, until the window manager has put the window
    // there; what it adds to a place asked for, as measured.
    std::optional<QRect> m_asked;
    QElapsedTimer m_askedAt;
    // Where the window was when asked, in device pixels; the fence moved
    // after the request, to 0 and 1 in turn, and whether the window manager
    // has moved it there.
    std::optional<QRect> m_askedFrom;
    quint32 m_fence = 0;
    int m_fenceAt = 0;
    bool m_passed = false;
    bool m_askedAgain = false;
    // In device pixels, as the window manager misreads them.
    QPoint m_misread;
    // Mapped by the window manager once: from then on the program's moves
    // are requests to it.
    bool m_mapped = false;
    // The size and place imposed from outside that a request for the kept
    // size last answered, in device pixels.
    std::optional<QRect> m_imposed;
    // Withdrawn to be mapped anew without a state that stayed; not again
    // until the window has been back at its own size, so that a window
    // manager that sets the state at every mapping sets off no loop.
    bool m_withdrawn = false;
    bool m_mayWithdraw = true;
    // The frame the window manager holds the window in, and its last size.
    std::optional<quint32> m_frameWindow;
    QSize m_frameSize;
    // Running while a state set from outside is being taken back: moves and
    // sizes then are the window manager's, not the user's.
    QElapsedTimer m_returning;
    int m_returns = 0;
    // Maximised or full screen states set from outside so far, and the
    // program's own moves.
    int m_states = 0;
    int m_moves = 0;
};
