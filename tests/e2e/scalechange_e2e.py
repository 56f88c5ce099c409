#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary as a native Wayland client of a headless
mutter, GNOME's compositor, changes the scale of the output it is on while it
runs (as the desktop's display settings do, over mutter's DisplayConfig
interface) and reads what the window sends the compositor (WAYLAND_DEBUG):
after each change it draws into a buffer of the new scale, at once, with the
same layout, and keeps running.

mutter runs on a session bus and a system bus of the test's own, with HOME
and the runtime folder in the test's scratch folder; each process is stopped
by its own process group."""

import argparse
import os
import re
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.checks import Checklist, check, run_in_scratch, wait_for  # noqa: E402

# The window's size at 96 pixels per inch, which Qt uses on Wayland, with
# the frame Qt draws round it: the buffer's size at scale 1.
BUFFER = (672, 515)
MONITOR = "1600x1200"
DISPLAY_CONFIG = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig")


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

    def stop(self):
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


def run(args, workdir):
    checks = Checklist()
    with Mutter(workdir) as mutter:
        log = os.path.join(workdir, "compass.log")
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
        for scale in (2, 1):
            mutter.set_scale(scale)
            try:
                seen = wait_for(f"the window drawn at scale {scale}", lambda: drawn_at(scale, seen), timeout=10)
                checks.verify(f"scale {scale}", True, f"buffer scale {scale}, "
                              f"buffer {BUFFER[0] * scale} x {BUFFER[1] * scale} after the change")
            except Exception as failure:
                checks.verify(f"scale {scale}", False, f"{failure}; the window sent {buffers(log)[seen:][-6:]}")
        check(program.poll() is None, "the program ended")
    checks.close("under mutter with the output's scale changed while the program runs")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    return run_in_scratch("compass-scale-", lambda workdir: run(args, workdir))


if __name__ == "__main__":
    sys.exit(main())
