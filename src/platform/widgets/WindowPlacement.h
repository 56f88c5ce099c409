// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QSize>

#include <memory>

class FrameExtents;
class QWidget;

// Where a top-level window goes, what size it keeps and in which state.
// - Centred: placed once, at its first showing, on the primary screen with
//   its frame; never moved by the program after that. Where the window
//   manager can say its frame before the window is mapped, the window maps
//   where it belongs; elsewhere it is placed again once, when the frame is
//   first said, unless the user has moved it meanwhile.
// - A kept size: offered to the window manager as a window that can be
//   moved, minimised and closed, not resized or maximised; a size imposed
//   from outside is answered with the size kept, and a maximised or full
//   screen state that a window manager sets anyway is taken back, the window
//   returned to its size and to where it was.
// - At its first showing the window asks for the keyboard focus, which the
//   window manager grants (or, with none, the X server).
class WindowPlacement : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit WindowPlacement(QWidget &window);
    ~WindowPlacement() override;

    void SetCentred(bool on) { m_centred = on; }
    bool Centred() const { return m_centred; }
    // Hold the window at `size`.
    void KeepSize(const QSize &size);
    // Where the window's client area belongs, once placed: where it was
    // placed, or where the user last moved it.
    QPoint Place() const { return m_place; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void FirstShowing();
    void Centre(const QMargins &frame);
    void FrameSaid();
    void TakeBackState();
    void TakeBackX11State();
    void StartReturning();
    bool Returning() const;
    void Return();
    QRect Kept() const;

    QWidget &m_window;
    bool m_centred = false;
    bool m_shown = false;
    QSize m_keptSize;
    QPoint m_place;
    bool m_placed = false;
    // Watched from the first showing until the window manager first says
    // the frame, where it could not say it before the window was mapped.
    std::unique_ptr<FrameExtents> m_frame;
    // Running while a state set from outside is being taken back: moves and
    // sizes then are the window manager's, not the user's.
    QElapsedTimer m_returning;
    int m_returns = 0;
    // Maximised or full screen states set from outside so far.
    int m_states = 0;
};
