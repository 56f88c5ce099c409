#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary in a real X server (Xvfb) under a window
manager (openbox) and checks what a person would see and do: the window's
size and place, the compass where the layout puts it, the size holding
against a frame drag and a maximise, and the footer link handing the home
page to the desktop's opener.

Each run starts and stops its own server, on a display number no other
server holds (xsession)."""

import argparse
import math
import os
import shutil
import signal
import subprocess
import sys

from xsession import Failure, Session, check, close_window, run_in_scratch, wait_for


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

    def crop(self, x, y, width, height):
        """The part of the picture at x, y of that size, which must lie inside it."""
        check(0 <= x and x + width <= self.width and 0 <= y and y + height <= self.height,
              f"{width} x {height} at {x}, {y} is not inside the {self.width} x {self.height} picture")
        part = object.__new__(Image)
        part.width, part.height = width, height
        part.pixels = b"".join(self.pixels[3 * (row * self.width + x):3 * (row * self.width + x + width)]
                               for row in range(y, y + height))
        return part

    def any_light_in(self, x0, y0, x1, y1):
        """Whether white text shows there: its smoothed glyphs reach pure
        white only where the filtering happens to land on whole pixels."""
        return any(min(self.at(x, y)) >= 0xC0 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))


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
    check(image.any_light_in(nx - 12, ny - 12, nx + 12, ny + 12), f"{label}: no turned N near {(nx, ny)}")
    top = int(cy - b - 8)
    check(not image.any_light_in(cx - 5, top - 6, cx + 5, top + 6), f"{label}: a label stands at the top")


def run_window(args, workdir):
    with Session(workdir, dpi=args.dpi, screen=args.screen) as session:
        binary = args.binary
        if args.run_as:
            binary = os.path.join(workdir, args.run_as)
            if args.symlink:
                os.symlink(os.path.abspath(args.binary), binary)
            else:
                shutil.copy(args.binary, binary)
        program = session.start_program(binary)

        wid = session.find_window()
        window = Window(session, wid)
        client = (args.width, args.height)
        wait_for("the window's frame", lambda: "=" in session.output(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"]))
        x, y, w, h = window.geometry()
        check((w, h) == client, f"client area {w} x {h}, expected {client[0]} x {client[1]}")

        # The taskbar matches the window class to the menu entry's
        # StartupWMClass, under whatever file name the program was started.
        wm_class = session.output(["xprop", "-id", wid, "WM_CLASS"])
        check(wm_class.strip().endswith(', "Compass"'), f"window class: {wm_class.strip()}")
        icon = session.output(["xprop", "-id", wid, "_NET_WM_ICON"])
        check("Icon (32 x 32)" in icon, "no 32 x 32 window icon")

        left, right, top, bottom = window.frame_extents()
        outer = (w + left + right, h + top + bottom)
        sw, sh = map(int, args.screen.split("x"))
        expected = (max((sw - outer[0]) // 2, 0), max((sh - outer[1]) // 2, 0))

        def frame_position():
            fx, fy = window.geometry()[:2]
            return (fx - left, fy - top)
        try:
            wait_for("the centred frame", lambda: frame_position() == expected, timeout=5)
        except Failure:
            raise Failure(f"frame at {frame_position()}, expected centred at {expected}")
        x, y, w, h = window.geometry()

        if args.compass:
            # The first paints may still be under way.
            cx, cy = args.compass
            shot = os.path.join(workdir, "shot.ppm")

            def painted():
                try:
                    check_compass(screenshot(session, shot), (x + cx, y + cy), args.side, "first paint")
                except Failure as failure:
                    painted.last = failure
                    return False
                return True
            try:
                wait_for("the compass painted", painted, timeout=5)
            except Failure:
                raise painted.last
        if args.save:
            subprocess.run(["import", "-window", "root", "-crop", f"{outer[0]}x{outer[1]}+{x - left}+{y - top}",
                            "+repage", args.save], env=session.env, check=True)

        if args.interact:
            # Drag the frame's bottom-right corner outwards, then the window
            # with Alt and the right button, openbox's resize drag.
            for keys, button, start in ((), 1, (x + w, y + h)), (("alt",), 3, (x + w - 20, y + h - 20)):
                session.move_pointer(*start)
                for key in keys:
                    session.xdotool("keydown", key)
                session.xdotool("mousedown", button)
                for step in range(1, 6):
                    session.move_pointer(start[0] + 25 * step, start[1] + 20 * step)
                session.xdotool("mouseup", button)
                for key in keys:
                    session.xdotool("keyup", key)
                session.settle()
                check(window.geometry()[2:] == client,
                      f"dragging with button {button} resized the window to {window.geometry()[2:]}")
            # Ask for another size from outside, then maximise by a double
            # click on the title bar.
            session.xdotool("windowsize", wid, w + 200, h + 100)
            session.settle()
            check(window.geometry()[2:] == client, f"a resize request gave {window.geometry()[2:]}")
            session.move_pointer(x + w // 2, y - top // 2)
            session.xdotool("click", "--repeat", 2, "--delay", 80, 1)
            session.settle()
            check(window.geometry()[2:] == client, f"maximising resized the window to {window.geometry()[2:]}")

            x, y, w, h = window.geometry()
            footer = (x + w // 2, y + h - args.footer // 2)
            for clicks in (1, 2):
                session.move_pointer(*footer)
                session.xdotool("click", 1)
                # The click's release reaches the program right behind its
                # press, and a second opener for it would be started by then.
                wait_for(f"{clicks} opened", lambda: len(session.opened()) >= clicks)
                lines = session.opened()
                check(lines == [args.home_page] * clicks, f"after {clicks} clicks the opener got {lines}")
            check(program.poll() is None, "the program ended")

        close_window(session, wid, program, keyboard=True)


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
    parser.add_argument("--symlink", action="store_true", help="make --run-as a symbolic link, not a copy")
    args = parser.parse_args()

    if args.no_display:
        return run_in_scratch("compass-e2e-", lambda workdir: run_no_display(args, workdir))
    args.width, args.height = map(int, args.client.split("x"))
    args.compass = args.compass and tuple(map(int, args.compass.split(",")))
    return run_in_scratch("compass-e2e-", lambda workdir: run_window(args, workdir))


if __name__ == "__main__":
    sys.exit(main())
