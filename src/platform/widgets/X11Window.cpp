// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "X11Window.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace X11Window {
namespace {

// Qt's X11 platform plugin links libxcb; this layer calls it on Qt's own
// connection.
struct Xcb {
    // Belongs to Qt: nothing here closes it. Null stands for no X11, which X11() turns into a null
    // pointer, so the functions below test that pointer and not this field.
    xcb_connection_t *Connection;
    xcb_window_t Root;
};

// The X11 connection; none off X11.
const Xcb *X11()
{
    // Worked out at the first call and kept for the life of the process, so the first call has to
    // come after QGuiApplication exists: made earlier, it would settle the answer as no X11 for
    // good.
    static const Xcb xcb = [] {
        Xcb x{};
        auto *native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        // The offscreen platform answers for X11 too, with no connection.
        if (xcb_connection_t *connection = native ? native->connection() : nullptr) {
            x.Connection = connection;
            // The iterator starts at the first screen of the connection's setup, and its root is
            // the one used for places and messages throughout.
            x.Root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        }
        return x;
    }();
    return xcb.Connection ? &xcb : nullptr;
}

// Atoms are asked of the server once each.
xcb_atom_t Atom(const Xcb &x, const char *name)
{
    static QHash<QByteArray, xcb_atom_t> known;
    if (const auto found = known.constFind(name); found != known.cend())
        return *found;
    // With only-if-exists at 0 the server makes the atom where nobody has named it yet, so
    // XCB_ATOM_NONE comes back just for a request that failed.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(x.Connection, 0, std::strlen(name), name);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(x.Connection, cookie, nullptr)) {
        atom = reply->atom;
        std::free(reply);
        // Remembered on a reply alone: after a failed request the next call asks the server again
        // instead of keeping XCB_ATOM_NONE.
        known.insert(name, atom);
    }
    return atom;
}

// A property of 32-bit values; empty when it is not set.
std::vector<quint32> Cardinals(const Xcb &x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                               quint32 longest)
{
    std::vector<quint32> values;
    // `longest` counts 32-bit units, not bytes, and a longer property is cut to it. A property of
    // another type than `type` comes back with no data, and so reads as empty.
    const xcb_get_property_cookie_t cookie = xcb_get_property(x.Connection, 0, window, property, type, 0, longest);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(x.Connection, cookie, nullptr)) {
        if (reply->format == 32) {
            const auto *first = static_cast<const quint32 *>(xcb_get_property_value(reply));
            // The length is in bytes, hence the division: four values arrive as 16 bytes. They are
            // copied, since the reply is freed just below.
            values.assign(first, first + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    return values;
}

xcb_window_t Id(const QWidget &window)
{
    // winId() would create the native window where there is none, so the attribute is tested first
    // and asking stays free of that side effect. Callers take 0 as nothing to act on.
    return window.testAttribute(Qt::WA_WState_Created) ? static_cast<xcb_window_t>(window.winId()) : 0;
}

std::optional<QMargins> ReadExtents(const Xcb &x, xcb_window_t window, xcb_atom_t atom)
{
    // The property's order differs from that of QMargins, which takes left, top, right, bottom:
    // values 1, 2, 30, 4 become left 1, top 30, right 2, bottom 4. Fewer than four values count as
    // no answer.
    const std::vector<quint32> widths = Cardinals(x, window, atom, XCB_ATOM_CARDINAL, 4);
    if (widths.size() != 4)
        return std::nullopt;
    // Left, right, top, bottom.
    return QMargins(int(widths[0]), int(widths[2]), int(widths[1]), int(widths[3]));
}

// A client message about `window` for the window manager, sent to the root
// window as EWMH has applications send them.
void SendToWindowManager(const Xcb &x, xcb_window_t window, xcb_atom_t type, const std::array<quint32, 5> &data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    // The redirect mask is what reaches the window manager, the client that selects it on the
    // root. The event is merely queued: a caller has to flush or make a round trip after it.
    xcb_send_event(x.Connection, 0, x.Root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                reinterpret_cast<const char *>(&message));
}

// The states a kept window does not take.
std::array<xcb_atom_t, 3> ImposedStates(const Xcb &x)
{
    // The order matters to LeaveMaximisedAndFullScreen, which takes full screen by index 0 and the
    // two maximised directions by 1 and 2.
    return {Atom(x, "_NET_WM_STATE_FULLSCREEN"), Atom(x, "_NET_WM_STATE_MAXIMIZED_VERT"),
            Atom(x, "_NET_WM_STATE_MAXIMIZED_HORZ")};
}

// libxcb allocates replies with malloc, so they go back through std::free. A failed request gives
// a null reply and an empty pointer, which callers must test before reading.
template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> Owned(Reply *reply)
{
    return {reply, &std::free};
}

// A 1 x 1 window that takes no input and is never mapped, at the root's
// corner.
xcb_window_t NewFence(const Xcb &x, quint32 eventMask)
{
    // Override-redirect is left off, so a later move goes to the window manager as a request
    // instead of being done by the server at once. The fence works by that alone. The caller owns
    // the window and has to destroy it.
    const xcb_window_t fence = xcb_generate_id(x.Connection);
    xcb_create_window(x.Connection, XCB_COPY_FROM_PARENT, fence, x.Root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    return fence;
}

// `at` should differ from where the fence stands, as a configure that changes nothing need not
// bring a ConfigureNotify. The move is queued, not flushed.
void MoveFence(const Xcb &x, xcb_window_t fence, int at)
{
    const quint32 moved[2] = {quint32(at), 0};
    xcb_configure_window(x.Connection, fence, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, moved);
}

} // namespace

bool WindowManagerSupports(const char *atom)
{
    const Xcb *x = X11();
    if (!x)
        return false;
    const xcb_atom_t wanted = Atom(*x, atom);
    // Read anew at each call, so a window manager started or replaced later is answered for as it
    // is now. No property gives an empty list, and so false.
    const std::vector<quint32> supported = Cardinals(*x, x->Root, Atom(*x, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    return wanted != XCB_ATOM_NONE && std::find(supported.begin(), supported.end(), wanted) != supported.end();
}

std::optional<QMargins> FrameExtents(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return std::nullopt;
    return ReadExtents(*x, id, Atom(*x, "_NET_FRAME_EXTENTS"));
}

std::optional<QMargins> RequestFrameExtents(const QWidget &window, int timeoutMs)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return std::nullopt;
    // Has to be queued before the fence's move, for the fence proves nothing about a request sent
    // after it.
    SendToWindowManager(*x, id, Atom(*x, "_NET_REQUEST_FRAME_EXTENTS"), {});
    // The window manager handles what it is sent in order: once it has moved
    // a window of the program's own, asked for after the request, it has
    // answered the request, where it answers it at all (fluxbox lists it and
    // never does). A busy one may take longer than any fixed wait.
    const xcb_window_t fence = NewFence(*x, 0);
    // The fence is made at 0, so finding it at 1 means the move was carried out. With no window
    // manager running the server moves it itself, and the loop below ends without using up the
    // timeout.
    MoveFence(*x, fence, 1);
    // Each read is a round trip, which also sends the requests.
    const xcb_atom_t extents = Atom(*x, "_NET_FRAME_EXTENTS");
    // Tested after the reads, so a timeout of 0 still gives one full pass. The last round trips
    // may run past it.
    const QDeadlineTimer deadline(timeoutMs);
    std::optional<QMargins> margins;
    for (;;) {
        // The fence read first: an answer made before the move is there for
        // the read after it.
        const auto at = Owned(xcb_get_geometry_reply(x->Connection, xcb_get_geometry(x->Connection, fence), nullptr));
        // A failed geometry reply counts as not handled, which leaves the deadline to end the
        // loop.
        const bool handled = at && at->x == 1;
        margins = ReadExtents(*x, id, extents);
        if (margins || handled || deadline.hasExpired())
            break;
        // Blocks the calling thread, with no Qt events handled meanwhile; the pause keeps the loop
        // from flooding the server with reads.
        QThread::usleep(1000);
    }
    // Reached from each way out of the loop, so the fence does not outlive the call. No round trip
    // follows, hence the flush.
    xcb_destroy_window(x->Connection, fence);
    xcb_flush(x->Connection);
    return margins;
}

void OfferNoResize(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return;
    // Bits of the Motif hints. Left out on purpose are those for resizing (1 in the functions, 2
    // in the decorations) and maximising (4 and 6), and bit 0, which means all and turns the
    // listed bits into exceptions. The property's first three values come to 3, 44 and 58.
    enum : quint32 {
        HintsFunctions = 1 << 0,
        HintsDecorations = 1 << 1,
        FunctionMove = 1 << 2,
        FunctionMinimize = 1 << 3,
        FunctionClose = 1 << 5,
        DecorBorder = 1 << 1,
        DecorTitle = 1 << 3,
        DecorMenu = 1 << 4,
        DecorMinimize = 1 << 5,
    };
    // Flags, functions, decorations, input mode, status.
    const quint32 hints[5] = {HintsFunctions | HintsDecorations, FunctionMove | FunctionMinimize | FunctionClose,
                              DecorBorder | DecorTitle | DecorMenu | DecorMinimize, 0, 0};
    const xcb_atom_t atom = Atom(*x, "_MOTIF_WM_HINTS");
    // Replaces the property whole, so whoever writes the hints last decides. Its type is the same
    // atom as its name.
    xcb_change_property(x->Connection, XCB_PROP_MODE_REPLACE, id, atom, atom, 32, 5, hints);
    xcb_flush(x->Connection);
}

bool Available()
{
    return X11() != nullptr;
}

bool MaximisedOrFullScreen(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return false;
    const std::array<xcb_atom_t, 3> imposed = ImposedStates(*x);
    // One match is enough: a window maximised in a single direction counts too. An unset or
    // unreadable property gives no states, and so false.
    for (const quint32 state : Cardinals(*x, id, Atom(*x, "_NET_WM_STATE"), XCB_ATOM_ATOM, 64))
        if (std::find(imposed.begin(), imposed.end(), state) != imposed.end())
            return true;
    return false;
}

void LeaveMaximisedAndFullScreen(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return;
    // _NET_WM_STATE_REMOVE of one or two states, from an application.
    const xcb_atom_t state = Atom(*x, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 3> imposed = ImposedStates(*x);
    // A message has room for two states, so three take two messages: full screen goes alone with
    // its second place 0, the two maximised directions together.
    SendToWindowManager(*x, id, state, {0, imposed[0], 0, 1, 0});
    SendToWindowManager(*x, id, state, {0, imposed[1], imposed[2], 1, 0});
    xcb_flush(x->Connection);
}

std::optional<QMargins> FrameFromTree(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return std::nullopt;
    // The outermost window holding it: the root's child on its way up.
    xcb_window_t outermost = id;
    // Climbs one parent per round trip. For root > A > B > window it stops at A; for a window
    // straight under the root it stops at the window itself, whose own border is then the result.
    for (;;) {
        const auto tree = Owned(xcb_query_tree_reply(x->Connection, xcb_query_tree(x->Connection, outermost), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        outermost = tree->parent;
    }
    const auto frame = Owned(xcb_get_geometry_reply(x->Connection, xcb_get_geometry(x->Connection, outermost), nullptr));
    const auto client = Owned(xcb_get_geometry_reply(x->Connection, xcb_get_geometry(x->Connection, id), nullptr));
    // Taken through Position because the geometry's own x and y are relative to the parent, while
    // the outermost window's are already relative to the root.
    const std::optional<QPoint> at = Position(window);
    if (!frame || !client || !at)
        return std::nullopt;
    // The frame's border is outside its geometry, the client's inside the
    // client's place.
    const QRect outer(frame->x, frame->y, frame->width + 2 * frame->border_width,
                      frame->height + 2 * frame->border_width);
    // A frame at 100,100 of 204 x 230 with a border of 1 spans 206 x 232. A client of 200 x 200 at
    // 103,129 then gives left 3, top 29, right 305 - 302 = 3, bottom 331 - 328 = 3. QRect's right
    // and bottom are inclusive on both sides, so the off-by-one cancels.
    const QRect inner(*at, QSize(client->width, client->height));
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

namespace {

// The window a window manager's frame holds `id` in; none where the root does.
xcb_window_t Parent(const Xcb &x, xcb_window_t id)
{
    // Looks one level up and no further; CutByFrame calls it repeatedly to climb. A failed query
    // also gives none.
    const auto tree = Owned(xcb_query_tree_reply(x.Connection, xcb_query_tree(x.Connection, id), nullptr));
    return tree && tree->parent != tree->root ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

bool Reparented(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    return x && id && Parent(*x, id) != XCB_WINDOW_NONE;
}

std::optional<quint32> WatchFrame(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    const xcb_window_t frame = x && id ? Parent(*x, id) : xcb_window_t(XCB_WINDOW_NONE);
    if (frame == XCB_WINDOW_NONE)
        return std::nullopt;
    // The watched window is the immediate parent, not the outermost one FrameFromTree measures.
    // Event masks are kept per client, so this leaves the window manager's own selection on its
    // frame alone. The id returned is for WindowConfigured to match.
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x->Connection, frame, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x->Connection);
    return frame;
}

bool CutByFrame(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return false;
    const auto inner = Owned(xcb_get_geometry_reply(x->Connection, xcb_get_geometry(x->Connection, id), nullptr));
    if (!inner)
        return false;
    // With the border on both sides, since a holder that shows the client area but not its border
    // cuts the window too.
    const QSize size(inner->width + 2 * inner->border_width, inner->height + 2 * inner->border_width);
    // The window's outer corner in each window that holds it, up to the root.
    for (xcb_window_t holder = Parent(*x, id); holder != XCB_WINDOW_NONE; holder = Parent(*x, holder)) {
        const auto frame =
            Owned(xcb_get_geometry_reply(x->Connection, xcb_get_geometry(x->Connection, holder), nullptr));
        // Asked against each holder in turn, so offsets of nested frames need no adding up. The
        // answer is the client area's corner, from which the border is taken off below.
        const auto at = Owned(xcb_translate_coordinates_reply(
            x->Connection, xcb_translate_coordinates(x->Connection, id, holder, 0, 0), nullptr));
        if (!frame || !at)
            return false;
        // A 200 x 100 window without border at 3,25 fits a holder of 206 x 128, as it ends at
        // 203,125; in a holder of 1 x 1 it is cut.
        const QRect outer(at->dst_x - inner->border_width, at->dst_y - inner->border_width, size.width(), size.height());
        if (!QRect(0, 0, frame->width, frame->height).contains(outer))
            return true;
    }
    return false;
}

std::optional<QRect> WindowConfigured(const QByteArray &eventType, const void *message, quint32 id)
{
    // The type is tested before the cast, as `message` points to another structure for other kinds
    // of native event.
    if (!X11() || eventType != "xcb_generic_event_t")
        return std::nullopt;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by a client; masking it off lets both the server's own and
    // synthetic events through.
    if ((event->response_type & 0x7F) != XCB_CONFIGURE_NOTIFY)
        return std::nullopt;
    const auto *notify = static_cast<const xcb_configure_notify_event_t *>(message);
    if (notify->window != id)
        return std::nullopt;
    // Taken from the event as it stands, with no round trip, unlike Configured: the values are
    // those of the moment the event tells of.
    return QRect(notify->x, notify->y, notify->width, notify->height);
}

// Starts at 0, so the first PassFence should go to 1. The creation is queued and goes out with the
// next flush. 0 means no fence, which PassFence and DestroyFence accept and ignore.
quint32 MakeFence()
{
    const Xcb *x = X11();
    return x ? NewFence(*x, XCB_EVENT_MASK_STRUCTURE_NOTIFY) : 0;
}

void PassFence(quint32 fence, int x)
{
    if (const Xcb *xcb = X11(); xcb && fence) {
        MoveFence(*xcb, fence, x);
        // Flushed at once, because the caller waits for an event and makes no round trip that
        // would send the move.
        xcb_flush(xcb->Connection);
    }
}

void DestroyFence(quint32 fence)
{
    if (const Xcb *x = X11(); x && fence) {
        xcb_destroy_window(x->Connection, fence);
        xcb_flush(x->Connection);
    }
}

std::optional<QPoint> Position(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return std::nullopt;
    // The window's origin, 0,0 inside its border, translated straight to the root: right however
    // many frames lie between.
    const auto at = Owned(xcb_translate_coordinates_reply(
        x->Connection, xcb_translate_coordinates(x->Connection, id, x->Root, 0, 0), nullptr));
    if (!at)
        return std::nullopt;
    return QPoint(at->dst_x, at->dst_y);
}

std::optional<QRect> Geometry(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    const std::optional<QPoint> at = Position(window);
    if (!x || !id || !at)
        return std::nullopt;
    const auto geometry = Owned(xcb_get_geometry_reply(x->Connection, xcb_get_geometry(x->Connection, id), nullptr));
    if (!geometry)
        return std::nullopt;
    return QRect(*at, QSize(geometry->width, geometry->height));
}

std::optional<QRect> Configured(const QByteArray &eventType, void *message, const QWidget &window)
{
    if (!X11() || eventType != "xcb_generic_event_t")
        return std::nullopt;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7F) != XCB_CONFIGURE_NOTIFY)
        return std::nullopt;
    auto *notify = static_cast<xcb_configure_notify_event_t *>(message);
    const xcb_window_t id = Id(window);
    if (!id || notify->window != id)
        return std::nullopt;
    // Read before the event is touched, so on failure the event reaches Qt unchanged.
    const std::optional<QRect> real = Geometry(window);
    if (!real)
        return std::nullopt;
    // Qt takes the size from the event, and the place too from one the
    // window manager sent.
    notify->width = quint16(real->width());
    notify->height = quint16(real->height());
    // The top bit tells a sent event, whose place is relative to the root. The server's own gives
    // the place within the parent, such as 3,25 in a frame, so a root place must not be written
    // over it.
    if (event->response_type & 0x80) {
        notify->x = qint16(real->x());
        notify->y = qint16(real->y());
    }
    return real;
}

namespace {

// The window's own border (a window manager that does not reparent draws
// one), which a place asked for includes and a client area's place does not.
int BorderWidth(const Xcb &x, xcb_window_t id)
{
    // Asked anew for each request, as a window manager may set the border when it takes the window
    // over. A failed reply counts as no border.
    const auto geometry = Owned(xcb_get_geometry_reply(x.Connection, xcb_get_geometry(x.Connection, id), nullptr));
    return geometry ? geometry->border_width : 0;
}

} // namespace

void RequestGeometry(const QWidget &window, const QRect &geometry)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return;
    const int border = BorderWidth(*x, id);
    // A configure places the border's outer corner: for a client area at 100 with a border of 2 it
    // asks for 98. Negative places survive the cast, as the server reads the low 16 bits as
    // signed. The values must stand in the order of the mask's bits: x, y, width, height.
    const quint32 values[4] = {quint32(geometry.x() - border), quint32(geometry.y() - border),
                               quint32(geometry.width()), quint32(geometry.height())};
    xcb_configure_window(x->Connection, id,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values);
    xcb_flush(x->Connection);
}

void RequestSize(const QWidget &window, const QSize &size)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return;
    const quint32 values[2] = {quint32(size.width()), quint32(size.height())};
    xcb_configure_window(x->Connection, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(x->Connection);
}

void Withdraw(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return;
    // The real unmapping comes before the synthetic notice. The window manager lets go in its own
    // time, so wait for Withdrawn before calling MapAgain.
    xcb_unmap_window(x->Connection, id);
    // ICCCM: the unmapping told to the window manager as well, which may
    // not see the unmapping of a window it holds in its frame.
    xcb_unmap_notify_event_t unmap{};
    unmap.response_type = XCB_UNMAP_NOTIFY;
    unmap.event = x->Root;
    unmap.window = id;
    xcb_send_event(x->Connection, 0, x->Root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char *>(&unmap));
    xcb_flush(x->Connection);
}

bool Withdrawn(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return false;
    const xcb_atom_t wmState = Atom(*x, "WM_STATE");
    const std::vector<quint32> state = Cardinals(*x, id, wmState, wmState, 2);
    // The first value of WM_STATE is the state, 0 being withdrawn. A missing property counts as
    // well, so a window not yet managed reads as withdrawn, and so does one whose property cannot
    // be read.
    return state.empty() || state[0] == 0;
}

void MapAgain(const QWidget &window, const QPoint &place)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return;
    // The states the window is mapped in, less those it does not take.
    const xcb_atom_t property = Atom(*x, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 3> imposed = ImposedStates(*x);
    // Meant for a withdrawn window: a window manager reads this property at the mapping, while a
    // managed window's states are changed by messages, as in LeaveMaximisedAndFullScreen. Other
    // states, such as staying above, are kept.
    std::vector<quint32> states = Cardinals(*x, id, property, XCB_ATOM_ATOM, 64);
    states.erase(std::remove_if(states.begin(), states.end(),
                                [&](quint32 state) {
                                    return std::find(imposed.begin(), imposed.end(), state) != imposed.end();
                                }),
                 states.end());
    if (states.empty())
        xcb_delete_property(x->Connection, id, property);
    else
        xcb_change_property(x->Connection, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32, states.size(),
                          states.data());
    const int border = BorderWidth(*x, id);
    const quint32 values[2] = {quint32(place.x() - border), quint32(place.y() - border)};
    xcb_configure_window(x->Connection, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    // Comes last: requests on one connection are handled in order, so the states and the place are
    // set by the time the window manager hears of the mapping.
    xcb_map_window(x->Connection, id);
    xcb_flush(x->Connection);
}

bool IsMapping(const QByteArray &eventType, const void *message, const QWidget &window)
{
    if (!X11() || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY)
        return false;
    const xcb_window_t id = Id(window);
    // `window` in the notice is the one mapped, which may differ from the one the event was
    // reported to. Without a native window the id is 0 and nothing matches.
    return id && static_cast<const xcb_map_notify_event_t *>(message)->window == id;
}

bool IsPropertyChange(const QByteArray &eventType, const void *message, const QWidget &window, const char *atom)
{
    const Xcb *x = X11();
    if (!x || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *notify = static_cast<const xcb_property_notify_event_t *>(message);
    const xcb_window_t id = Id(window);
    // The window is compared first, so events of other windows cost no atom lookup. A deletion of
    // the property matches too, and the event carries no value: the caller has to read the
    // property anew.
    return id && notify->window == id && notify->atom == Atom(*x, atom);
}

} // namespace X11Window
