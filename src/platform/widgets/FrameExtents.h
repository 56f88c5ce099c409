// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>

class QWidget;

// The widths of the frame that the window manager draws around a top-level
// window: on X11 the window's _NET_FRAME_EXTENTS as the window manager last
// said them, read afresh, since the frame is added after the window is
// mapped and Qt may have measured it before it was there; elsewhere, or
// before the window manager has said them, Qt's own measure. In device
// pixels, as the window manager counts them.
class FrameExtents : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit FrameExtents(QWidget &window);
    ~FrameExtents() override;

    QMargins Margins() const;

signals:
    // The window manager said the widths (again).
    void Changed();

protected:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QWidget &m_window;
};
