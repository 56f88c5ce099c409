#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Changes the scale of the real Compass binary's screen while it runs:

  wayland-live  as a native Wayland client of a headless mutter, GNOME's
                compositor, whose output changes its scale (as the desktop's
                display settings do, over mutter's DisplayConfig interface):
                read from what the window sends the compositor
                (WAYLAND_DEBUG), after each change it draws into a buffer of
                the new scale, at once, with the same layout, and keeps
                running; and the window, made anew for each change, asks
                for its activation once at most for each Tab pressed (over
                mutter's RemoteDesktop interface), as at first, not once
                more for every change. mutter runs on a session bus and a
                system bus of the test's own, each process stopped by its
                own process group.
  x11-move      under Xvfb and openbox with two monitors whose Qt scale
                factors are 1 and 2 (QT_SCREEN_SCALE_FACTORS), the window
                moved from one to the other and back: its compass each time
                compass-render's picture at the monitor's device figures, to
                the pixel (support.session)."""

import argparse
import os
import re
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.checks import Checklist, Failure, check, poll, run_in_scratch, wait_for  # noqa: E402
from support.compass import rendered  # noqa: E402
from support.session import Session, close_window  # noqa: E402

# The window's size at 96 pixels per inch, which Qt uses on Wayland, with
# the frame Qt draws round it: the buffer's size at scale 1.
BUFFER = (672, 515)
MONITOR = "1600x1200"
DISPLAY_CONFIG = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig")
REMOTE_DESKTOP = ("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
TAB = 0xFF09  # its keysym
# Tab presses after each change of scale: a round of the focus chain.
TABS = 4


class Mutter:
    def __init__(self, workdir):
        self.workdir = workdir
        self.processes = []
        runtime = os.path.join(workdir, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                                 "QT_SCREEN_SCALE_FACTORS", "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE")}
        self.env.update(XDG_RUNTIME_DIR=runtime, HOME=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "config"),
                        XDG_DATA_HOME=os.path.join(workdir, "data"))
        try:
            # mutter asks the system bus for the login manager, which needs
            # be there only to answer.
            for name, variable in (("session", "DBUS_SESSION_BUS_ADDRESS"), ("system", "DBUS_SYSTEM_BUS_ADDRESS")):
                address = f"unix:path={runtime}/{name}-bus"
                self.start(["dbus-daemon", "--session", "--nofork", f"--address={address}"], f"{name}-bus")
                wait_for(f"the {name} bus", lambda: os.path.exists(f"{runtime}/{name}-bus"))
                self.env[variable] = address
            self.mutter = self.start(["mutter", "--headless", "--wayland", "--no-x11", "--wayland-display=wayland-compass",
                                      "--virtual-monitor", MONITOR], "mutter")
            wait_for("mutter's display settings", lambda: self.state() is not None)
            self.env["WAYLAND_DISPLAY"] = "wayland-compass"
        except BaseException:
            self.stop()
            raise

    def start(self, command, name, env=None):
        log = open(os.path.join(self.workdir, f"{name}.log"), "w")
        process = subprocess.Popen(command, env=env or self.env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        self.processes.append(process)
        return process

    def state(self):
        """The serial of the monitors' configuration and the monitor's mode, or None."""
        check(not hasattr(self, "mutter") or self.mutter.poll() is None, "mutter ended")
        got = subprocess.run(["gdbus", "call", "--session", "--dest", DISPLAY_CONFIG[0], "--object-path",
                              DISPLAY_CONFIG[1], "--method", DISPLAY_CONFIG[0] + ".GetCurrentState"],
                             env=self.env, capture_output=True, text=True, timeout=10)
        found = re.match(r"\(uint32 (\d+), \[\(\('([^']+)'.*?\[\('([^']+)'", got.stdout)
        return found and found.groups()

    def set_scale(self, scale):
        """The one monitor at `scale`, as the display settings apply it."""
        serial, connector, mode = self.state()
        subprocess.run(["gdbus", "call", "--session", "--dest", DISPLAY_CONFIG[0], "--object-path",
                        DISPLAY_CONFIG[1], "--method", DISPLAY_CONFIG[0] + ".ApplyMonitorsConfig", serial, "1",
                        f"[(0, 0, {scale:.1f}, 0, true, [('{connector}', '{mode}', @a{{sv}} {{}})])]", "@a{sv} {}"],
                       env=self.env, check=True, capture_output=True, timeout=10)

    def add_keyboard(self):
        """A remote desktop's keyboard, for press_tab: through a session that
        lives as long as the test's connection to the bus."""
        from gi.repository import Gio
        bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        path = bus.call_sync(REMOTE_DESKTOP[0], REMOTE_DESKTOP[1], REMOTE_DESKTOP[0], "CreateSession", None,
                             None, 0, 10000, None).unpack()[0]
        self.remote = (bus, path)
        self.remote_call("Start", None)

    def press_tab(self):
        """A press and release of Tab on the remote desktop's keyboard."""
        from gi.repository import GLib
        for down in (True, False):
            self.remote_call("NotifyKeyboardKeysym", GLib.Variant("(ub)", (TAB, down)))

    def remote_call(self, method, arguments):
        bus, path = self.remote
        bus.call_sync(REMOTE_DESKTOP[0], path, REMOTE_DESKTOP[0] + ".Session", method, arguments, None, 0, 10000,
                      None)

    def stop(self):
        if hasattr(self, "remote"):
            self.remote[0].close_sync(None)
            del self.remote
        for process in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
        self.processes = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def activations(log):
    """Whether the window made last has the keyboard, how many keys the
    window has been sent, and how many activation tokens it has asked the
    compositor for."""
    with open(log, errors="replace") as f:
        text = f.read()
    focus = re.findall(r" wl_keyboard@\d+\.(enter|leave)\(", text[text.rfind("get_toplevel("):])
    return (focus[-1:] == ["enter"], len(re.findall(r" wl_keyboard@\d+\.key\(", text)),
            len(re.findall(r"-> xdg_activation_v1@\d+\.get_activation_token\(", text)))


def settled(count):
    """A count once it has stood for half a second: requests go out as the
    window handles what brings them, all the sooner on a fast machine."""
    last = count()
    for _ in range(60):
        now = poll(count, lambda n: n != last, timeout=0.5)
        if now == last:
            return now
        last = now
    raise Failure(f"the count goes on growing: {last}")


def buffers(log):
    """What the window has sent so far, in order: ("scale", n) for each
    buffer scale it set, ("buffer", w, h) for each buffer it made."""
    with open(log, errors="replace") as f:
        text = f.read()
    said = []
    for found in re.finditer(r"-> wl_surface@\d+\.set_buffer_scale\((\d+)\)"
                             r"|-> wl_shm_pool@\d+\.create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+),", text):
        said.append(("scale", int(found.group(1))) if found.group(1) else ("buffer", int(found.group(2)),
                                                                         int(found.group(3))))
    return said


def run_wayland_live(args, workdir):
    checks = Checklist()
    with Mutter(workdir) as mutter:
        log = os.path.join(workdir, "compass.log")
        mutter.add_keyboard()
        program = mutter.start([args.binary], "compass",
                               env=dict(mutter.env, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client"))

        def drawn_at(scale, after):
            """The window's first buffer of `scale`, sent after the first
            `after` messages: its scale set, then a buffer of that many
            pixels, or None while there is none."""
            check(program.poll() is None, f"the program ended with status {program.returncode}")
            said = buffers(log)[after:]
            scales = [i for i, m in enumerate(said) if m == ("scale", scale)]
            size = (BUFFER[0] * scale, BUFFER[1] * scale)
            return scales and any(m == ("buffer", *size) for m in said[scales[-1]:]) and len(said) + after

        seen = wait_for("the window drawn at scale 1", lambda: drawn_at(1, 0))
        # The seat has its keyboard from the remote desktop's first key on.
        mutter.press_tab()
        wait_for("the keyboard in the window", lambda: activations(log)[0], timeout=10)
        for scale in (2, 1, 2, 1):
            mutter.set_scale(scale)
            try:
                seen = wait_for(f"the window drawn at scale {scale}", lambda: drawn_at(scale, seen), timeout=10)
                checks.verify(f"scale {scale}", True, f"buffer scale {scale}, "
                              f"buffer {BUFFER[0] * scale} x {BUFFER[1] * scale} after the change")
            except Exception as failure:
                checks.verify(f"scale {scale}", False, f"{failure}; the window sent {buffers(log)[seen:][-6:]}")
            # Each focus change asks for the window's activation once: one
            # Tab, one request at most, however often it was made anew.
            wait_for("the keyboard in the window made anew", lambda: activations(log)[0], timeout=10)
            # The window's own requests as it is activated again first.
            before = settled(lambda: activations(log)[2])
            keys = activations(log)[1]
            for _ in range(TABS):
                mutter.press_tab()
            wait_for("the Tabs", lambda: activations(log)[1] >= keys + 2 * TABS, timeout=10)
            asked = settled(lambda: activations(log)[2]) - before
            checks.verify("activation", 0 < asked <= TABS,
                          f"{asked} activation requests for {TABS} Tabs after the change to scale {scale}")
        check(program.poll() is None, "the program ended")
    checks.close("under mutter with the output's scale changed while the program runs")


# Two monitors side by side (name, left, width, Qt's scale factor), the
# primary one first, and the 96-dpi layout's compass (left, top, side).
MONITORS = [("left", 0, 1280, 1), ("right", 1280, 1600, 2)]
HEIGHT = 1200
COMPASS = (324, 96, 325)


def run_x11_move(args, workdir):
    checks = Checklist()
    with Session(workdir, dpi=96, screen=f"{sum(m[2] for m in MONITORS)}x{HEIGHT}") as session:
        for name, left, width, _ in MONITORS:
            output = "screen" if left == 0 else "none"
            subprocess.run(["xrandr", "--setmonitor", name, f"{width}/{width // 4}x{HEIGHT}/{HEIGHT // 4}+{left}+0",
                            output], env=session.env, check=True, capture_output=True, timeout=10)
        factors = ";".join(f"{name}={factor}" for name, _, _, factor in MONITORS)
        program = session.start_program(args.binary, env=dict(session.env, QT_SCREEN_SCALE_FACTORS=factors))
        wid = session.find_window()

        def client():
            values = dict(line.strip().partition(":")[::2] for line in session.output(["xwininfo", "-id", wid]).splitlines())
            return tuple(int(values[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width"))

        # Where it opens, then moved right and back left.
        for (name, left, width, factor), move in ((MONITORS[0], None), (MONITORS[1], 1300), (MONITORS[0], 100)):
            if move is not None:
                session.xdotool("windowmove", wid, move, 40)
            side = COMPASS[2] * factor
            expected = rendered(args.render, workdir, side, 96 * factor)

            def differing():
                x, y, client_width = client()
                if not left <= x < left + width or client_width != 666 * factor:
                    return None
                box = (x + COMPASS[0] * factor, y + COMPASS[1] * factor, side, side)
                return session.screenshot().crop(*box).differing(expected)
            found = poll(differing, lambda d: d == 0, timeout=10)
            checks.verify("x11-move", found == 0, f"on the {name} monitor at factor {factor}: "
                          + (f"{found} of the compass's pixels differ from compass-render --dpi {96 * factor} "
                             f"--size {side}" if found is not None else f"the window at {client()}"))
        check(program.poll() is None, "the program ended")
        close_window(session, wid, program)
    checks.close("moved between monitors of Qt scale factors 1 and 2")


CASES = {"wayland-live": run_wayland_live, "x11-move": run_x11_move}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--render", help="compass-render, for x11-move")
    parser.add_argument("--case", choices=CASES, required=True)
    args = parser.parse_args()
    if args.case == "x11-move" and not args.render:
        parser.error("x11-move needs --render")
    return run_in_scratch("compass-scale-", lambda workdir: CASES[args.case](args, workdir))


if __name__ == "__main__":
    sys.exit(main())
