// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>

class QWidget;

// The widths of the frame that the window manager draws around a top-level
// window, as the window manager reports them: on X11 the window's
// _NET_FRAME_EXTENTS, read afresh, since the frame is added after the window
// is mapped and Qt may have measured it before it was there. Elsewhere Qt's
// own measure of the frame.
class FrameExtents : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit FrameExtents(QWidget &window);
    ~FrameExtents() override;

    QMargins Margins() const;

signals:
    // The window manager reported other widths.
    void Changed();

protected:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QWidget &m_window;
    unsigned m_atom = 0; // _NET_FRAME_EXTENTS, 0 off X11
};
