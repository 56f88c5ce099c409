// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>

#include <cstdint>
#include <utility>
#include <vector>

class QSize;
class QWindow;
struct wl_output;
struct wl_registry;

// The few requests the window makes on Qt's own Wayland connection, and the
// events it reads there. Qt 6.4 offers no public interface for them; its
// platform interface hands out the connection and the window's objects.
// libwayland-client's calls are looked up in the library that Qt's Wayland
// plugin has loaded for itself, so that programs built on this layer link no
// Wayland library of their own. None of it does anything off Wayland.
namespace WaylandClient {

// Tells the compositor the limits of `window`'s size on its xdg_toplevel, in
// the compositor's logical pixels, 0 × 0 for none; they take effect with the
// surface's next commit. False where the window has no xdg_toplevel.
bool SetSizeLimits(QWindow &window, const QSize &limits);

// Says Done after each wl_output.done, which ends every change of an
// output's scale, mode or place, whatever the compositor sends with it or
// not (a configure, a new logical size): read on outputs of its own, bound
// for as long as it lives, after Qt has read the same events.
class Outputs : public QObject {
    Q_OBJECT

public:
    explicit Outputs(QObject *parent);
    ~Outputs() override;

signals:
    void Done();

private:
    static void Global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void GlobalRemoved(void *data, wl_registry *registry, uint32_t name);
    static void OutputDone(void *data, wl_output *output);

    wl_registry *m_registry = nullptr;
    std::vector<std::pair<uint32_t, wl_output *>> m_outputs; // by their global names
};

} // namespace WaylandClient
