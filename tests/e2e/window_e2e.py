#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary in a real X server (Xvfb) under a window
manager (openbox) and checks what a person would see and do: the window's
size and place, the compass where the layout puts it, the size holding
against a frame drag and a maximise, and the footer link handing the home
page to the desktop's opener.

Each run starts and stops its own server, on a display number no other
server holds (support.session)."""

import argparse
import os
import shutil
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.checks import Failure, check, run_in_scratch, wait_for  # noqa: E402
from support.compass import check_compass, rendered  # noqa: E402
from support.session import Session, close_window  # noqa: E402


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


def run_window(args, workdir):
    with Session(workdir, dpi=args.dpi, screen=args.screen) as session:
        binary = args.binary
        if args.run_as:
            binary = os.path.join(workdir, args.run_as)
            if args.symlink:
                os.symlink(os.path.abspath(args.binary), binary)
            else:
                shutil.copy(args.binary, binary)
        env = session.env
        if args.scale_factor:
            # A desktop's own scaling of Qt programs, KDE's on X11.
            env = dict(env, QT_SCREEN_SCALE_FACTORS=str(args.scale_factor))
        program = session.start_program(binary, env=env)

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
        # Under Qt's scale factor the window is placed in logical pixels and
        # lands only on their multiples: up to the factor less one off.
        off_at_most = (args.scale_factor or 1) - 1

        def centred():
            return all(abs(at - want) <= off_at_most for at, want in zip(frame_position(), expected))
        try:
            wait_for("the centred frame", centred)
        except Failure:
            raise Failure(f"frame at {frame_position()}, expected centred at {expected}")
        x, y, w, h = window.geometry()

        if args.compass:
            # The first paints may still be under way.
            cx, cy = args.compass

            def painted():
                try:
                    image = session.screenshot()
                    check(image, "no screenshot")
                    check_compass(image, (x + cx, y + cy), args.side, "first paint")
                except Failure as failure:
                    painted.last = failure
                    return False
                return True
            try:
                wait_for("the compass painted", painted)
            except Failure:
                raise painted.last
            if args.render:
                # Drawn at the screen's own pixels: as compass-render draws
                # the box's side at the screen's resolution, pixel for pixel.
                expected = rendered(args.render, workdir, args.side, args.dpi)
                differing = session.screenshot().crop(x + cx, y + cy, args.side, args.side).differing(expected)
                check(differing == 0, f"{differing} of the compass's {args.side * args.side} pixels differ from "
                      f"compass-render --dpi {args.dpi} --size {args.side}")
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
    parser.add_argument("--scale-factor", type=int, help="Qt's scale factor for the screen (QT_SCREEN_SCALE_FACTORS)")
    parser.add_argument("--render", help="compass-render, to compare the compass with, pixel for pixel")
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
