// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include "FormLayout.h"

#include <QWidget>

class WindowPlacement;

// A main window built from a stored layout made at a design resolution and
// fitted to the screen when it is loaded, smaller where it would not fit the
// work area with its frame (see FormLayout for the settings a layout
// stores), placed and sized by WindowPlacement.
// With AutoSize, a size imposed from outside (a tiling window manager's
// tile) leaves the layout at its own size and arrangement, on the window's
// background: centred where the window is larger, where the eye looks in a
// large tile; at the left or top edge where it is narrower or lower, so
// that what shows is the layout's beginning, as in a dialog too small for
// its content.
class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE setPixelsPerInch)
    Q_PROPERTY(int TextHeight READ TextHeight WRITE setTextHeight)
    Q_PROPERTY(TPosition Position READ Position WRITE setPosition)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)

public:
    enum TPosition { poDesigned, poScreenCenter };
    Q_ENUM(TPosition)

    // A form for a screen of `screenPpi` pixels per inch.
    explicit TForm(int screenPpi = ScreenPixelsPerInch(), QWidget *parent = nullptr);
    ~TForm() override;

    // The primary screen's resolution as the desktop reports it, with Qt's
    // own high-DPI scaling off (on X11, Xft.dpi).
    static int ScreenPixelsPerInch();

    // Design resolution, and the line height of the window font there.
    int PixelsPerInch() const { return m_pixelsPerInch; }
    void setPixelsPerInch(int value) { m_pixelsPerInch = value; }
    int TextHeight() const { return m_textHeight; }
    void setTextHeight(int value) { m_textHeight = value; }
    TPosition Position() const;
    void setPosition(TPosition value);
    // On: the window keeps the size its controls give it; outside requests
    // to resize or maximise it change nothing.
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool value) { m_autoSize = value; }

signals:
    // The window became the active window.
    void OnActivate(QObject *Sender);

protected:
    // Applies the stored settings and fits the layout to the screen: called
    // once, after the layout's controls exist.
    void Loaded();

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void PlaceLayout();
    void Fit(const QSize &room);

    int m_screenPpi;
    int m_pixelsPerInch = 96;
    int m_textHeight = 16;
    bool m_autoSize = false;
    // The layout's own size, once loaded with AutoSize, and where it stands
    // in the window.
    QSize m_layoutSize;
    QPoint m_layoutAt;
    // The layout as stored, for fitting it again to a room known later.
    FormLayout::Stored m_stored;
    WindowPlacement *m_placement; // a child
};
