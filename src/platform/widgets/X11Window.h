// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

// What a top-level window tells the X11 window manager and asks of it,
// through the connection of Qt's X11 platform. Off X11 each call does
// nothing and finds nothing. Places, sizes and widths are the X server's
// pixels: device pixels, which Qt's scale factor divides into logical ones.
namespace X11Window {

// The running window manager lists `atom` among what it supports
// (_NET_SUPPORTED).
bool WindowManagerSupports(const char *atom);

// The widths of the frame the window manager draws around `window`
// (_NET_FRAME_EXTENTS), once it has said them.
std::optional<QMargins> FrameExtents(const QWidget &window);

// Asks the window manager to say the frame it will draw around `window`
// before the window is mapped (_NET_REQUEST_FRAME_EXTENTS), and waits for the
// answer until the window manager has handled the request, answered or not,
// and `timeoutMs` milliseconds at most.
std::optional<QMargins> RequestFrameExtents(const QWidget &window, int timeoutMs);

// Offers the window manager only moving, minimising and closing, with a
// border, a title bar, its menu and a minimise button: no resize handles,
// no maximise (_MOTIF_WM_HINTS). Qt's own hints always offer resizing.
void OfferNoResize(const QWidget &window);

// The window runs on X11.
bool Available();

// Whether the window manager has `window` maximised (either way) or full
// screen, as its _NET_WM_STATE says.
bool MaximisedOrFullScreen(const QWidget &window);

// Asks the window manager to take `window` out of maximised and full-screen
// states.
void LeaveMaximisedAndFullScreen(const QWidget &window);

// The widths of the frame around `window` as the X server holds it: the
// window's place in the outermost window holding it (a reparenting window
// manager's frame) and that window's border; where nothing holds it, its own
// border. For window managers that never say the frame (_NET_FRAME_EXTENTS).
std::optional<QMargins> FrameFromTree(const QWidget &window);

// Whether a window manager holds `window` in a frame of its own.
bool Reparented(const QWidget &window);

// Asks the X server to tell the program of the changes of the frame that
// a window manager holds `window` in; the frame's id, where there is one.
std::optional<quint32> WatchFrame(const QWidget &window);

// Whether a ConfigureNotify event is about the window of that id (a frame,
// a fence): its place in its parent and its size.
std::optional<QRect> WindowConfigured(const QByteArray &eventType, const void *message, quint32 id);

// A window of the program's own, never mapped, whose moves the program is
// told of: moved after a request to the window manager, which handles what
// it is sent in order, its move tells that the window manager has handled
// the request. PassFence moves it to `x`.
quint32 MakeFence();
void PassFence(quint32 fence, int x);
void DestroyFence(quint32 fence);

// Whether a window that holds `window`, up to the root's child, is too
// small for it or elsewhere, and cuts it: evilwm gives its frame a size
// imposed on the window, and the window none; kwin maps the window in a
// frame of 1 x 1 pixels and gives the frame its size and place after.
bool CutByFrame(const QWidget &window);

// Where `window`'s client area is on the screen, as the X server has it now.
std::optional<QPoint> Position(const QWidget &window);

// `window`'s client area on the screen, as the X server has it now.
std::optional<QRect> Geometry(const QWidget &window);

// Where an X11 event says that `window` was configured: the client area as
// the X server has it, which a window manager's own report (a synthetic
// event) may not say. The event is mended to it before Qt reads it.
std::optional<QRect> Configured(const QByteArray &eventType, void *message, const QWidget &window);

// Asks for `window`'s client area at `geometry`, or at `size` where it is,
// which the window manager may refuse or change: Qt's record of the
// window's geometry stays what the window has until the window manager
// answers.
void RequestGeometry(const QWidget &window, const QRect &geometry);
void RequestSize(const QWidget &window, const QSize &size);

// Withdraws `window` as ICCCM has a client do it (unmapped, and the
// unmapping told to the window manager), for it to be managed anew when
// mapped again; `Withdrawn` once the window manager has let it go.
void Withdraw(const QWidget &window);
bool Withdrawn(const QWidget &window);

// Maps `window` again with its client area at `place`, without the
// maximised and full-screen states.
void MapAgain(const QWidget &window, const QPoint &place);

// Whether an X11 event says that `window` was mapped, for a native event
// filter.
bool IsMapping(const QByteArray &eventType, const void *message, const QWidget &window);

// Whether an X11 property-change event is about `atom` on `window`, for a
// native event filter.
bool IsPropertyChange(const QByteArray &eventType, const void *message, const QWidget &window, const char *atom);

} // namespace X11Window
