// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QWidget>

#include <memory>

class FrameExtents;

// A main window built from a stored layout made at a design resolution and
// fitted to the screen when it is loaded.
//
// Settings of the layout that Qt's widgets have no property for are stored as
// dynamic properties on the controls, and Loaded() applies them:
//   FontName, FontHeight (negative: character height in pixels), FontColor,
//   FontStyle ("fsBold fsUnderline" ...), ParentFont (false: the control has
//   a font of its own; true or absent: it shows its parent's),
//   Color (the background), Align ("alBottom", "alClient") and, on a line of
//   text, AutoSize (sized to its text; one line plus 4 pixels high when
//   docked).
// Colours are written as Colors::Parse reads them.
class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE setPixelsPerInch)
    Q_PROPERTY(int TextHeight READ TextHeight WRITE setTextHeight)
    Q_PROPERTY(TPosition Position READ Position WRITE setPosition)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)

public:
    enum TPosition { poDesigned, poScreenCenter };
    Q_ENUM(TPosition)

    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    // The primary screen's resolution as the desktop reports it, with Qt's
    // own high-DPI scaling off (on X11, Xft.dpi).
    static int ScreenPixelsPerInch();

    // Design resolution, and the line height of the window font there.
    int PixelsPerInch() const { return m_pixelsPerInch; }
    void setPixelsPerInch(int value) { m_pixelsPerInch = value; }
    int TextHeight() const { return m_textHeight; }
    void setTextHeight(int value) { m_textHeight = value; }
    TPosition Position() const { return m_position; }
    void setPosition(TPosition value) { m_position = value; }
    // On: the window keeps the size its controls give it; outside requests
    // to resize or maximise it change nothing.
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool value) { m_autoSize = value; }

signals:
    // The window became the active window.
    void OnActivate(QObject *Sender);

protected:
    // Applies the stored settings and fits the layout to a screen of
    // `screenPpi`: called once, after the layout's controls exist.
    void Loaded(int screenPpi);

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Centre();
    void Realign();

    int m_pixelsPerInch = 96;
    int m_textHeight = 16;
    TPosition m_position = poDesigned;
    bool m_autoSize = false;
    QSize m_keptSize; // the size an auto-sized form keeps, once loaded
    bool m_shown = false;
    // Watched from the first showing until the user first acts in the window.
    std::unique_ptr<FrameExtents> m_frame;
};
