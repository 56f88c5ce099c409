#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary in a real X server (Xvfb) under a window
manager (openbox) and checks what a person would see and do: the window's
size and place, the compass where the layout puts it, the size holding
against a frame drag and a maximise, and the footer link handing the home
page to the desktop's opener. Standard library only.

Each run starts and stops its own server on the display it is given."""

import argparse
import math
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TITLE = "Compass Drawing Demo"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        result = probe()
        if result:
            return result
        time.sleep(0.05)
    raise Failure(f"timed out waiting for {what}")


def run_in_scratch(prefix, run):
    """Runs run(workdir) in a new scratch folder and removes it afterwards.
    Prints PASS and returns 0, or prints the failure with the tail of every
    log the run left and returns 1."""
    workdir = tempfile.mkdtemp(prefix=prefix)
    try:
        run(workdir)
    except (Failure, subprocess.SubprocessError) as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        for name in sorted(os.listdir(workdir)):
            if name.endswith(".log"):
                print(f"--- {name}", file=sys.stderr)
                print(open(os.path.join(workdir, name)).read()[-2000:], file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    print("PASS")
    return 0


def close_window(session, wid, program):
    """Closes the window with Alt+F4, openbox's close, and checks that the
    program ends with status 0. A busy machine may drop the first key press,
    so it is tried again."""
    for attempt in range(3):
        session.xdotool("windowactivate", "--sync", wid)
        session.xdotool("key", "alt+F4")
        try:
            program.wait(timeout=5)
            break
        except subprocess.TimeoutExpired:
            pass
    check(program.poll() is not None, "the program did not end when its window was closed")
    check(program.returncode == 0, f"exit status {program.returncode} after closing")


class Session:
    """An X server with a window manager, and the processes started in it."""

    def __init__(self, display, dpi, screen, workdir):
        self.display = f":{display}"
        self.workdir = workdir
        self.processes = []
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_ENABLE_HIGHDPI_SCALING",
                                 "QT_SCALE_FACTOR", "QT_FONT_DPI", "XDG_SESSION_TYPE")}
        self.env["DISPLAY"] = self.display
        runtime = os.path.join(workdir, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env["XDG_RUNTIME_DIR"] = runtime
        self.env["HOME"] = workdir
        self._clear_stale_lock(display)
        self.start(["Xvfb", self.display, "-screen", "0", f"{screen}x24", "-noreset", "-nolisten", "tcp"], "xvfb")
        wait_for("the X server", lambda: self.quiet(["xdpyinfo"]) == 0)
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, env=self.env, check=True)
        # openbox announces itself on the root window early in its start-up;
        # a window mapped before its event loop runs may never be managed,
        # and stays unmapped. Its start-up command runs once it manages
        # windows.
        ready = os.path.join(workdir, "wm-ready")
        self.start(["openbox", "--sm-disable", "--startup", f"touch {shlex.quote(ready)}"], "openbox")
        wait_for("the window manager", lambda: os.path.exists(ready))

    @staticmethod
    def _clear_stale_lock(display):
        """Removes the lock of a server that died; waits a little for one
        that is still shutting down, and refuses a display in use."""
        lock = f"/tmp/.X{display}-lock"
        end = time.monotonic() + 10
        while True:
            try:
                with open(lock) as f:
                    pid = int(f.read().strip())
            except (OSError, ValueError):
                return
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                os.remove(lock)
                return
            except PermissionError:
                pass
            if time.monotonic() > end:
                raise Failure(f"display :{display} is in use by process {pid}")
            time.sleep(0.1)

    def start(self, command, name, env=None):
        log = open(os.path.join(self.workdir, f"{name}.log"), "w")
        process = subprocess.Popen(command, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def quiet(self, command):
        return subprocess.run(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def output(self, command):
        return subprocess.run(command, env=self.env, capture_output=True, text=True).stdout

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True, capture_output=True)

    def stop(self):
        # Newest first: the program, then the window manager, then the server.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


class Window:
    def __init__(self, session, wid):
        self.session = session
        self.wid = wid

    def geometry(self):
        """(x, y, width, height) of the client area on the screen."""
        values = {}
        for line in self.session.output(["xwininfo", "-id", self.wid]).splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def frame_extents(self):
        """(left, right, top, bottom) widths of the window manager's frame."""
        text = self.session.output(["xprop", "-id", self.wid, "_NET_FRAME_EXTENTS"])
        check("=" in text, "the window manager set no frame extents")
        return tuple(int(v) for v in text.split("=")[1].split(","))


def screenshot(session, path):
    subprocess.run(["import", "-window", "root", "-depth", "8", path], env=session.env, check=True, capture_output=True)
    return Image(path)


class Image:
    """A binary PPM (P6), as the screenshot is written."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        check(fields[0] == b"P6" and fields[3] == b"255", "screenshot is not an 8-bit PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def any_in(self, x0, y0, x1, y1, colour):
        return any(self.at(x, y) == colour for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))


BLACK, WHITE, GRAY, RED = (0, 0, 0), (255, 255, 255), (128, 128, 128), (255, 0, 0)


def check_compass(image, origin, side, label):
    """The compass at heading 45 in rotate-dial mode, drawn on a box of
    `side` pixels whose top-left corner is at `origin` on the screen."""
    x0, y0 = origin
    s = side - 1
    panel = image.at(x0 - 3, y0 + side // 2)
    check(panel != BLACK and panel != GRAY, f"{label}: no panel left of the compass at {x0 - 3}")
    for corner in ((x0, y0), (x0 + s, y0), (x0, y0 + s), (x0 + s, y0 + s)):
        check(image.at(*corner) == BLACK, f"{label}: no black border at {corner}, found {image.at(*corner)}")
    check(image.at(x0 + side + 2, y0 + side // 2) == panel, f"{label}: the compass is wider than {side}")
    check(image.at(x0 + side // 2, y0 + side + 2) == panel, f"{label}: the compass is taller than {side}")
    check(image.at(x0 + 12, y0 + 12) == GRAY, f"{label}: no gray face inside the border")

    c = side // 2
    r = c - 30
    cx, cy = x0 + c, y0 + c
    for dx, dy in ((-r, 0), (r, 0), (0, r)):
        check(image.any_in(cx + dx - 2, cy + dy - 2, cx + dx + 2, cy + dy + 2, WHITE),
              f"{label}: no white ring at {(cx + dx, cy + dy)}")
    # The red tip points straight up, the black tail straight down.
    for f in (0.3, 0.5, 0.7):
        check(image.at(cx, int(cy - f * r)) == RED, f"{label}: pointer not red straight up at {f} of the radius")
        check(image.at(cx, int(cy + f * r)) == BLACK, f"{label}: tail not black straight down at {f} of the radius")
    for dx in (-12, 12):
        check(image.at(cx + dx, int(cy - 0.6 * r)) != RED, f"{label}: the pointer leans")
    # The dial is turned by 45 degrees: the N sits up and to the left, and
    # nothing is written where an unturned N would be.
    b = 0.8 * r
    nx, ny = int(cx - b * math.sin(math.pi / 4)), int(cy - b * math.cos(math.pi / 4))
    check(image.any_in(nx - 12, ny - 12, nx + 12, ny + 12, WHITE), f"{label}: no turned N near {(nx, ny)}")
    top = int(cy - b - 8)
    check(not image.any_in(cx - 5, top - 6, cx + 5, top + 6, WHITE), f"{label}: a label stands at the top")


def run_window(args, workdir):
    session = Session(args.display, args.dpi, args.screen, workdir)
    try:
        bindir = os.path.join(workdir, "bin")
        os.makedirs(bindir)
        record = os.path.join(workdir, "opened.txt")
        opener = os.path.join(bindir, "xdg-open")
        with open(opener, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{record}"\n')
        os.chmod(opener, 0o755)
        env = dict(session.env, PATH=bindir + os.pathsep + session.env.get("PATH", "/usr/bin:/bin"))
        binary = args.binary
        if args.run_as:
            binary = os.path.join(workdir, args.run_as)
            shutil.copy(args.binary, binary)
        program = session.start([binary], "compass", env=env)

        wid = wait_for("the window", lambda: session.output(
            ["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"]).split()[:1])[0]
        window = Window(session, wid)
        client = (args.width, args.height)
        wait_for("the window's frame", lambda: "=" in session.output(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"]))
        time.sleep(0.5)  # the first paints
        x, y, w, h = window.geometry()
        check((w, h) == client, f"client area {w} x {h}, expected {client[0]} x {client[1]}")

        # The taskbar groups by the application's name, the program file's
        # name up to its first full stop with the rest of it in lower case.
        wm_class = session.output(["xprop", "-id", wid, "WM_CLASS"])
        check(wm_class.strip().endswith(f'"{args.app_name}"'), f"application name: {wm_class.strip()}")
        icon = session.output(["xprop", "-id", wid, "_NET_WM_ICON"])
        check("Icon (32 x 32)" in icon, "no 32 x 32 window icon")

        left, right, top, bottom = window.frame_extents()
        outer = (w + left + right, h + top + bottom)
        sw, sh = map(int, args.screen.split("x"))
        expected = (max((sw - outer[0]) // 2, 0), max((sh - outer[1]) // 2, 0))

        # The program learns the frame's size a moment after the window
        # manager has framed it, and centres the window again then.
        def frame_position():
            fx, fy = window.geometry()[:2]
            return (fx - left, fy - top)
        try:
            wait_for("the centred frame", lambda: frame_position() == expected, timeout=5)
        except Failure:
            raise Failure(f"frame at {frame_position()}, expected centred at {expected}")
        x, y, w, h = window.geometry()

        if args.compass:
            image = screenshot(session, os.path.join(workdir, "shot.ppm"))
            cx, cy = args.compass
            check_compass(image, (x + cx, y + cy), args.side, "first paint")
        if args.save:
            subprocess.run(["import", "-window", "root", "-crop", f"{outer[0]}x{outer[1]}+{x - left}+{y - top}",
                            "+repage", args.save], env=session.env, check=True)

        if args.interact:
            # Drag the frame's bottom-right corner outwards, then the window
            # with Alt and the right button, openbox's resize drag.
            for keys, button, start in ((), 1, (x + w, y + h)), (("alt",), 3, (x + w - 20, y + h - 20)):
                session.xdotool("mousemove", *start)
                for key in keys:
                    session.xdotool("keydown", key)
                session.xdotool("mousedown", button)
                for step in range(1, 6):
                    session.xdotool("mousemove", start[0] + 25 * step, start[1] + 20 * step)
                    time.sleep(0.05)
                session.xdotool("mouseup", button)
                for key in keys:
                    session.xdotool("keyup", key)
                time.sleep(0.3)
                check(window.geometry()[2:] == client,
                      f"dragging with button {button} resized the window to {window.geometry()[2:]}")
            # Ask for another size from outside, then maximise by a double
            # click on the title bar.
            session.xdotool("windowsize", wid, w + 200, h + 100)
            time.sleep(0.3)
            check(window.geometry()[2:] == client, f"a resize request gave {window.geometry()[2:]}")
            session.xdotool("mousemove", x + w // 2, y - top // 2)
            session.xdotool("click", "--repeat", 2, "--delay", 80, 1)
            time.sleep(0.5)
            check(window.geometry()[2:] == client, f"maximising resized the window to {window.geometry()[2:]}")

            x, y, w, h = window.geometry()
            footer = (x + w // 2, y + h - args.footer // 2)
            for clicks in (1, 2):
                session.xdotool("mousemove", *footer)
                session.xdotool("click", 1)
                lines = wait_for(f"{clicks} opened", lambda: (
                    os.path.exists(record) and len(open(record).read().splitlines()) >= clicks
                    and open(record).read().splitlines()))
                time.sleep(0.3)  # a second open for one click would come now
                lines = open(record).read().splitlines()
                check(lines == [args.home_page] * clicks, f"after {clicks} clicks the opener got {lines}")
            check(program.poll() is None, "the program ended")

        close_window(session, wid, program)
    finally:
        session.stop()


def run_no_display(args, workdir):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["XDG_RUNTIME_DIR"] = workdir
    result = subprocess.run([args.binary], env=env, capture_output=True, text=True, timeout=30)
    check(result.returncode != 0, "started without a display and exited 0")
    check(result.returncode != -signal.SIGABRT, "aborted instead of exiting")
    lines = result.stderr.splitlines()
    check(lines == ["Compass: no display found (set DISPLAY or WAYLAND_DISPLAY)"],
          f"standard error was {lines}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--display", type=int)
    parser.add_argument("--dpi", type=int, default=120)
    parser.add_argument("--screen", default="1280x1024")
    parser.add_argument("--client", help="expected client size, WxH")
    parser.add_argument("--compass", help="expected place of the compass in the client area, X,Y")
    parser.add_argument("--side", type=int, help="the compass's side after its first paint")
    parser.add_argument("--footer", type=int, default=23, help="the footer's height")
    parser.add_argument("--home-page")
    parser.add_argument("--interact", action="store_true", help="drag, maximise and click the footer")
    parser.add_argument("--no-display", action="store_true", help="start with no display at all")
    parser.add_argument("--save", help="write a picture of the window here")
    parser.add_argument("--run-as", help="run a copy of the program under this file name")
    parser.add_argument("--app-name", default="Compass", help="expected application name")
    args = parser.parse_args()

    if args.no_display:
        return run_in_scratch("compass-e2e-", lambda workdir: run_no_display(args, workdir))
    args.width, args.height = map(int, args.client.split("x"))
    args.compass = args.compass and tuple(map(int, args.compass.split(",")))
    return run_in_scratch("compass-e2e-", lambda workdir: run_window(args, workdir))


if __name__ == "__main__":
    sys.exit(main())
