// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QSize>

#include <optional>

class QWidget;

// Lets a window of a fixed size take a tile on Wayland, as it does on X11.
// Qt 6.4's Wayland platform holds a window at its minimum and maximum sizes
// whatever size the compositor configures: a tiling compositor (sway) then
// shows it at its own size in a larger tile, on the compositor's background,
// and cuts it in a smaller one. Here Qt's window has no limits and takes the
// size the compositor gives it, and the compositor is told the window's own
// size as its limits on the window's xdg_toplevel, while the window has that
// size: compositors float such a window when it opens and offer no resizing
// or maximising. A window tiled all the same has the tile's size, and is told
// no limits; floated, it has its own again. A window made anew while it has
// a tile's size is offered with no limits, so that the compositor tiles it
// again, and with its own size first, which the compositor keeps for it
// floating.
class WaylandSizeHints : public QObject {
public:
    // Watches `window`, a top-level widget, as a child of it: nothing off
    // Wayland, or while the window has no fixed size.
    explicit WaylandSizeHints(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Tell();

    QWidget &m_window;
    QSize m_own;                 // the window's fixed size, once shown
    bool m_imposed = false;      // the window has a size the compositor gave it
    std::optional<QSize> m_told; // the limits the window's xdg_toplevel has
};
