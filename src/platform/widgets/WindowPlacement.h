// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QSize>

#include <memory>

class FrameExtents;
class QWidget;

// Where a top-level window goes and what size it keeps: centred on the
// primary screen, frame included, when it is first shown, and held at a
// fixed size against outside requests to resize or maximise it.
class WindowPlacement : public QObject {
    Q_OBJECT

public:
    explicit WindowPlacement(QWidget &window);
    ~WindowPlacement() override;

    // Centre the window at its first showing.
    void SetCentred(bool on) { m_centred = on; }
    bool Centred() const { return m_centred; }
    // Hold the window at `size`; an invalid size holds nothing.
    void KeepSize(const QSize &size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Centre();
    void EndPlacing();

    QWidget &m_window;
    bool m_centred = false;
    bool m_shown = false;
    QSize m_keptSize;
    // Watched from the first showing until the user first acts in the window.
    std::unique_ptr<FrameExtents> m_frame;
};
