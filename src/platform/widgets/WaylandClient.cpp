// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "WaylandClient.h"

#include <QGuiApplication>
#include <QSize>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include "xdg-shell-client-protocol.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace WaylandClient {
namespace {

// Calls libwayland-client through a table of looked-up symbols, filled once by Client, on proxies
// that Qt hands out through Native. SetSizeLimits sends its two requests and keeps nothing.
// Outputs makes a registry of its own, whose events then add to and remove from its list of bound
// outputs and end in Done. Without the table or the Qt object, SetSizeLimits returns false and
// Outputs stays empty.
struct Library {
    decltype(&wl_proxy_marshal_flags) MarshalFlags;
    decltype(&wl_proxy_get_version) GetVersion;
    decltype(&wl_proxy_add_listener) AddListener;
    decltype(&wl_proxy_destroy) Destroy;
    // Data symbols, not functions: the addresses of the tables that describe an interface's
    // requests and events, needed to create proxies of it.
    const wl_interface *Registry;
    const wl_interface *Output;
};

template <typename T>
bool Resolve(void *library, T &symbol, const char *name)
{
    symbol = reinterpret_cast<T>(dlsym(library, name));
    return symbol != nullptr;
}

// The library's calls, where Qt runs on Wayland; none elsewhere.
const Library *Client()
{
    // Filled at the first call and kept for the process, a failure too, so that call must come
    // after the application object exists and the platform name is set.
    static const Library client = [] {
        Library l{};
        void *library = QGuiApplication::platformName() == QLatin1String("wayland")
                            ? dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD)
                            : nullptr;
        // One failed lookup clears MarshalFlags, the field tested below, so callers get a complete
        // table or null.
        if (!library || !Resolve(library, l.MarshalFlags, "wl_proxy_marshal_flags")
            || !Resolve(library, l.GetVersion, "wl_proxy_get_version")
            || !Resolve(library, l.AddListener, "wl_proxy_add_listener")
            || !Resolve(library, l.Destroy, "wl_proxy_destroy")
            || !Resolve(library, l.Registry, "wl_registry_interface")
            || !Resolve(library, l.Output, "wl_output_interface"))
            l.MarshalFlags = nullptr;
        return l;
    }();
    return client.MarshalFlags ? &client : nullptr;
}

void *Native(const char *resource, QWindow *window = nullptr)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native)
        return nullptr;
    return window ? native->nativeResourceForWindow(resource, window)
                  : native->nativeResourceForIntegration(resource);
}

} // namespace

bool SetSizeLimits(QWindow &window, const QSize &limits)
{
    const Library *client = Client();
    auto *toplevel = client ? static_cast<wl_proxy *>(Native("xdg_toplevel", &window)) : nullptr;
    if (!toplevel)
        return false;
    // Neither request creates an object: the interface is null, and flags of 0 leave Qt's toplevel
    // alive.
    const uint32_t version = client->GetVersion(toplevel);
    client->MarshalFlags(toplevel, XDG_TOPLEVEL_SET_MIN_SIZE, nullptr, version, 0, limits.width(), limits.height());
    client->MarshalFlags(toplevel, XDG_TOPLEVEL_SET_MAX_SIZE, nullptr, version, 0, limits.width(), limits.height());
    return true;
}

Outputs::Outputs(QObject *parent) : QObject(parent)
{
    const Library *client = Client();
    auto *display = client ? static_cast<wl_proxy *>(Native("wl_display")) : nullptr;
    if (!display)
        return;
    // Static because libwayland keeps the pointer to the listener instead of copying it.
    static constexpr wl_registry_listener listener = {&Outputs::Global, &Outputs::GlobalRemoved};
    // The trailing null holds the place of the new object's id. No reply is waited for: outputs
    // arrive in Global when events are dispatched later.
    m_registry = reinterpret_cast<wl_registry *>(client->MarshalFlags(
        display, WL_DISPLAY_GET_REGISTRY, client->Registry, client->GetVersion(display), 0, nullptr));
    client->AddListener(reinterpret_cast<wl_proxy *>(m_registry),
                        reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener *>(&listener)), this);
}

Outputs::~Outputs()
{
    const Library *client = Client();
    // The list is filled only through the table, so `client` is not null inside the loop.
    for (const auto &[name, output] : m_outputs)
        client->Destroy(reinterpret_cast<wl_proxy *>(output));
    if (m_registry)
        client->Destroy(reinterpret_cast<wl_proxy *>(m_registry));
}

void Outputs::Global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    // Version 2 brought the scale and done.
    constexpr uint32_t bound = 2;
    if (std::strcmp(interface, "wl_output") != 0 || version < bound)
        return;
    // Its scale and the rest come before done, and Qt reads them on its own.
    static constexpr wl_output_listener listener = {
        [](void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *, const char *, int32_t) {},
        [](void *, wl_output *, uint32_t, int32_t, int32_t, int32_t) {},
        &Outputs::OutputDone,
        [](void *, wl_output *, int32_t) {},
        [](void *, wl_output *, const char *) {},
        [](void *, wl_output *, const char *) {},
    };
    const Library *client = Client();
    auto *proxy = reinterpret_cast<wl_proxy *>(registry);
    // The protocol leaves the type of a bound object open, so the interface's name and version are
    // sent as well. An output announced at version 4 is bound at 2, and gets no events newer than
    // that.
    auto *output = reinterpret_cast<wl_output *>(client->MarshalFlags(
        proxy, WL_REGISTRY_BIND, client->Output, bound, 0, name, client->Output->name, bound, nullptr));
    client->AddListener(reinterpret_cast<wl_proxy *>(output),
                        reinterpret_cast<void (**)(void)>(const_cast<wl_output_listener *>(&listener)), data);
    static_cast<Outputs *>(data)->m_outputs.emplace_back(name, output);
}

void Outputs::GlobalRemoved(void *data, wl_registry *, uint32_t name)
{
    auto &outputs = static_cast<Outputs *>(data)->m_outputs;
    const auto found = std::find_if(outputs.begin(), outputs.end(), [name](const auto &o) { return o.first == name; });
    // Removals of other kinds of globals arrive here too, and match nothing.
    if (found == outputs.end())
        return;
    Client()->Destroy(reinterpret_cast<wl_proxy *>(found->second));
    outputs.erase(found);
}

// Queued on the object, the call is dropped if the object is destroyed first.
void Outputs::OutputDone(void *data, wl_output *)
{
    // After the events of the same change on Qt's own outputs, which the
    // compositor sent in the same batch and Qt reads in the same dispatch.
    QMetaObject::invokeMethod(static_cast<Outputs *>(data), &Outputs::Done, Qt::QueuedConnection);
}

} // namespace WaylandClient
