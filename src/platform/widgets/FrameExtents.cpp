// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "FrameExtents.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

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
    xcb_connection_t *Connection;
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
            && Resolve(x.GetPropertyValueLength, "xcb_get_property_value_length"))
            x.Connection = native->connection();
        return x;
    }();
    return xcb.Connection ? &xcb : nullptr;
}

} // namespace

FrameExtents::FrameExtents(QWidget &window) : m_window(window)
{
    const Xcb *x11 = X11();
    if (!x11)
        return;
    static const char name[] = "_NET_FRAME_EXTENTS";
    const xcb_intern_atom_cookie_t cookie = x11->InternAtom(x11->Connection, 0, std::strlen(name), name);
    if (xcb_intern_atom_reply_t *reply = x11->InternAtomReply(x11->Connection, cookie, nullptr)) {
        m_atom = reply->atom;
        std::free(reply);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameExtents::~FrameExtents()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

QMargins FrameExtents::Margins() const
{
    const QRect frame = m_window.frameGeometry();
    const QRect client = m_window.geometry();
    const QMargins measured(client.left() - frame.left(), client.top() - frame.top(),
                            frame.right() - client.right(), frame.bottom() - client.bottom());
    const Xcb *x11 = X11();
    if (!x11 || !m_atom || !m_window.testAttribute(Qt::WA_WState_Created))
        return measured;

    const xcb_get_property_cookie_t cookie = x11->GetProperty(
        x11->Connection, 0, static_cast<xcb_window_t>(m_window.winId()), m_atom, XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t *reply = x11->GetPropertyReply(x11->Connection, cookie, nullptr);
    if (!reply)
        return measured;
    QMargins reported = measured;
    if (reply->format == 32 && x11->GetPropertyValueLength(reply) == 16) {
        // Left, right, top, bottom.
        const auto *widths = static_cast<const quint32 *>(x11->GetPropertyValue(reply));
        reported = QMargins(int(widths[0]), int(widths[2]), int(widths[1]), int(widths[3]));
    }
    std::free(reply);
    return reported;
}

bool FrameExtents::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *notify = static_cast<const xcb_property_notify_event_t *>(message);
    if (notify->atom == m_atom && m_window.testAttribute(Qt::WA_WState_Created)
        && notify->window == static_cast<xcb_window_t>(m_window.winId()))
        emit Changed();
    return false;
}
