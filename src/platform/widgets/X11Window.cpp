// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "X11Window.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace X11Window {
namespace {

// libxcb is in the process whenever Qt runs on X11, loaded by its platform
// plugin; its functions are looked up there, so that programs built on this
// layer link no X11 library of their own.
struct Xcb {
    decltype(&xcb_intern_atom) InternAtom;
    decltype(&xcb_intern_atom_reply) InternAtomReply;
    decltype(&xcb_get_property) GetProperty;
    decltype(&xcb_get_property_reply) GetPropertyReply;
    decltype(&xcb_get_property_value) GetPropertyValue;
    decltype(&xcb_get_property_value_length) GetPropertyValueLength;
    decltype(&xcb_change_property) ChangeProperty;
    decltype(&xcb_send_event) SendEvent;
    decltype(&xcb_flush) Flush;
    xcb_connection_t *Connection;
    xcb_window_t Root;
};

template <typename F>
bool Resolve(F &function, const char *name)
{
    function = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    return function != nullptr;
}

// The X11 connection and the calls made on it; none off X11.
const Xcb *X11()
{
    static const Xcb xcb = [] {
        Xcb x{};
        auto *native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (native && Resolve(x.InternAtom, "xcb_intern_atom") && Resolve(x.InternAtomReply, "xcb_intern_atom_reply")
            && Resolve(x.GetProperty, "xcb_get_property") && Resolve(x.GetPropertyReply, "xcb_get_property_reply")
            && Resolve(x.GetPropertyValue, "xcb_get_property_value")
            && Resolve(x.GetPropertyValueLength, "xcb_get_property_value_length")
            && Resolve(x.ChangeProperty, "xcb_change_property") && Resolve(x.SendEvent, "xcb_send_event")
            && Resolve(x.Flush, "xcb_flush")) {
            auto setup = reinterpret_cast<decltype(&xcb_get_setup)>(dlsym(RTLD_DEFAULT, "xcb_get_setup"));
            auto roots = reinterpret_cast<decltype(&xcb_setup_roots_iterator)>(
                dlsym(RTLD_DEFAULT, "xcb_setup_roots_iterator"));
            // The offscreen platform answers for X11 too, with no connection.
            if (xcb_connection_t *connection = native->connection(); connection && setup && roots) {
                x.Connection = connection;
                x.Root = roots(setup(connection)).data->root;
            }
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
    const xcb_intern_atom_cookie_t cookie = x.InternAtom(x.Connection, 0, std::strlen(name), name);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (xcb_intern_atom_reply_t *reply = x.InternAtomReply(x.Connection, cookie, nullptr)) {
        atom = reply->atom;
        std::free(reply);
        known.insert(name, atom);
    }
    return atom;
}

// A property of 32-bit values; empty when it is not set.
std::vector<quint32> Cardinals(const Xcb &x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                               quint32 longest)
{
    std::vector<quint32> values;
    const xcb_get_property_cookie_t cookie = x.GetProperty(x.Connection, 0, window, property, type, 0, longest);
    if (xcb_get_property_reply_t *reply = x.GetPropertyReply(x.Connection, cookie, nullptr)) {
        if (reply->format == 32) {
            const auto *first = static_cast<const quint32 *>(x.GetPropertyValue(reply));
            values.assign(first, first + x.GetPropertyValueLength(reply) / 4);
        }
        std::free(reply);
    }
    return values;
}

xcb_window_t Id(const QWidget &window)
{
    return window.testAttribute(Qt::WA_WState_Created) ? static_cast<xcb_window_t>(window.winId()) : 0;
}

std::optional<QMargins> ReadExtents(const Xcb &x, xcb_window_t window, xcb_atom_t atom)
{
    const std::vector<quint32> widths = Cardinals(x, window, atom, XCB_ATOM_CARDINAL, 4);
    if (widths.size() != 4)
        return std::nullopt;
    // Left, right, top, bottom.
    return QMargins(int(widths[0]), int(widths[2]), int(widths[1]), int(widths[3]));
}

} // namespace

bool WindowManagerSupports(const char *atom)
{
    const Xcb *x = X11();
    if (!x)
        return false;
    const xcb_atom_t wanted = Atom(*x, atom);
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
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = id;
    request.type = Atom(*x, "_NET_REQUEST_FRAME_EXTENTS");
    x->SendEvent(x->Connection, 0, x->Root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char *>(&request));
    // Each read is a round trip, which also sends the request.
    const xcb_atom_t extents = Atom(*x, "_NET_FRAME_EXTENTS");
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (std::optional<QMargins> margins = ReadExtents(*x, id, extents))
            return margins;
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::usleep(1000);
    }
}

void OfferNoResize(const QWidget &window)
{
    const Xcb *x = X11();
    const xcb_window_t id = Id(window);
    if (!x || !id)
        return;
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
    x->ChangeProperty(x->Connection, XCB_PROP_MODE_REPLACE, id, atom, atom, 32, 5, hints);
    x->Flush(x->Connection);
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
    const xcb_atom_t imposed[] = {Atom(*x, "_NET_WM_STATE_FULLSCREEN"), Atom(*x, "_NET_WM_STATE_MAXIMIZED_VERT"),
                                  Atom(*x, "_NET_WM_STATE_MAXIMIZED_HORZ")};
    for (const quint32 state : Cardinals(*x, id, Atom(*x, "_NET_WM_STATE"), XCB_ATOM_ATOM, 64))
        if (std::find(std::begin(imposed), std::end(imposed), state) != std::end(imposed))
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
    const auto remove = [&](const char *first, const char *second) {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = id;
        request.type = Atom(*x, "_NET_WM_STATE");
        request.data.data32[0] = 0;
        request.data.data32[1] = Atom(*x, first);
        request.data.data32[2] = second ? Atom(*x, second) : 0;
        request.data.data32[3] = 1;
        x->SendEvent(x->Connection, 0, x->Root,
                     XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                     reinterpret_cast<const char *>(&request));
    };
    remove("_NET_WM_STATE_FULLSCREEN", nullptr);
    remove("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    x->Flush(x->Connection);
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
    return id && notify->window == id && notify->atom == Atom(*x, atom);
}

} // namespace X11Window
