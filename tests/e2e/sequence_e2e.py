#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Drives the real Compass binary under one window manager through the same
sequence of requests a user's desktop makes, and checks the window after
each step: a state or a size imposed after another one is answered as the
first one was, and nothing answers itself in a loop.

The steps, in this order (those a manager cannot take are left out):

  map          the window shown
  maximise     a maximise request (_NET_WM_STATE), which the program takes back
  restore      the request to leave the maximised state
  size         a size imposed (xdotool windowsize 1000 800)
  fullscreen   a full-screen request, which the program takes back
  size again   another size imposed (700 x 500)
  tile, float  tiled and floated again, where the manager takes commands
  move         moved half way to the screen's corner (xdotool windowmove)
  shrink, grow the screen made smaller and larger again (xrandr)

After each step, within a bounded wait, the window is to be in its normal
state and shown, with either its own size, its whole picture as at the first
showing and its frame where it belongs (centred at the first showing, then
where the last move put it), or, under a tiling manager, the tile's size
with the layout placed in it and the window's background all round; and the
window is to have been mapped at most once in the step (a withdrawal and a
new mapping, for a state the manager would not take back). After the last
step nothing maps, unmaps or resizes the window for QUIET seconds.

Each run starts and stops its own server (support.session)."""

import argparse
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support.checks import Checklist, Failure, check, poll, run_in_scratch, wait_for  # noqa: E402
from support.session import TITLE, Session, close_window  # noqa: E402
from wm_e2e import Desk, layout_place, off_layout  # noqa: E402
from Xlib import X  # noqa: E402

# How long the window has to come to rest after a step, and how long it is
# watched after the last one.
REST = 10.0
QUIET = 3.0

IMPOSED = {"FULLSCREEN", "MAXIMIZED_VERT", "MAXIMIZED_HORZ"}

# The text cursor shows or not as the window has the keyboard focus, which
# managers that focus the window under the pointer give and take: its
# pixels may differ from the first showing's.
CURSOR = 40

# Managers that may give the window a tile of their own choosing, and the
# commands that float and tile it where the manager takes commands.
TILING = {"i3", "spectrwm", "xmonad", "bspwm", "dwm"}
FLOAT_AND_TILE = {
    "i3": (["i3-msg", "[id={wid}] floating enable"], ["i3-msg", "[id={wid}] floating disable"]),
    "bspwm": (["bspc", "node", "{hex}", "-t", "floating"], ["bspc", "node", "{hex}", "-t", "tiled"]),
}


class Watch:
    """The window's map and configure events, read from the test's own
    connection."""

    def __init__(self, desk, wid):
        self.desk = desk
        self.wid = wid
        desk.window(wid).change_attributes(event_mask=X.StructureNotifyMask)
        desk.x.sync()
        self.events = []

    def read(self):
        while self.desk.x.pending_events():
            event = self.desk.x.next_event()
            if getattr(event, "window", None) is not None and event.window.id == self.wid:
                if event.type in (X.MapNotify, X.UnmapNotify):
                    self.events.append(("map" if event.type == X.MapNotify else "unmap", None))
                elif event.type == X.ConfigureNotify:
                    self.events.append(("size", (event.width, event.height)))
        return self.events

    def take(self):
        self.read()
        events, self.events = self.events, []
        return events


def run(args, workdir):
    checks = Checklist()
    with Session(workdir, dpi=args.dpi, screen=args.screen, wm=args.wm) as session:
        desk = Desk(session)
        session.move_pointer(0, 0)
        program = session.start_program(args.binary)
        wid = int(session.find_window(TITLE), 0)
        watch = Watch(desk, wid)
        screen = tuple(map(int, args.screen.split("x")))

        def shown_part():
            """The client area's picture, the part of it on the screen."""
            (x, y), (w, h) = desk.position(wid), desk.size(wid)
            image = session.screenshot()
            left, top = max(x, 0), max(y, 0)
            right, bottom = min(x + w, image.width), min(y + h, image.height)
            if right <= left or bottom <= top:
                return None, (0, 0)
            return image.crop(left, top, right - left, bottom - top), (left - x, top - y)

        def centred(size):
            left, right, top, bottom = desk.extents(wid)
            outer = (size[0] + left + right, size[1] + top + bottom)
            return tuple(max((s - o) // 2, 0) for s, o in zip(screen, outer))

        # The first showing: the window at rest, its size and picture the
        # same for a moment, the reference.
        def first():
            if not desk.viewable(wid):
                return None
            size = desk.size(wid)
            image, at = shown_part()
            time.sleep(0.5)
            again, _ = shown_part()
            whole = at == (0, 0) and image and (image.width, image.height) == size
            first.seen = (f"{size[0]} x {size[1]} at {desk.position(wid)}, "
                          f"{again.differing(image) if whole and again else 'not all'} pixels changed in 0.5 s")
            return image if whole and desk.size(wid) == size and again.differing(image) <= CURSOR else None
        own = None

        def at_rest(expect_place):
            """What is wrong with the window now, or None."""
            try:
                if not desk.viewable(wid):
                    return "not shown"
                state = IMPOSED & set(desk.state(wid))
                if state:
                    return f"state {sorted(state)}"
                size = desk.size(wid)
                image, at = shown_part()
                if image is None:
                    return "off the screen"
                if size == own:
                    wrong = image.differing(reference.crop(*at, image.width, image.height))
                    if wrong > CURSOR:
                        return f"{wrong} pixels differ from the first showing"
                    place = desk.frame_position(wid)
                    if expect_place is not None and args.wm not in TILING and place != expect_place:
                        return f"frame at {place}, expected at {expect_place}"
                    return None
                if args.wm not in TILING:
                    return f"size {size[0]} x {size[1]}, its own is {own[0]} x {own[1]}"
                if at != (0, 0) or (image.width, image.height) != size:
                    return "the tile is partly off the screen"
                wrong, around, black = off_layout(image, reference, background, own)
                if wrong > CURSOR or around:
                    return f"in the tile {wrong} pixels of the layout differ, {around} around it ({black} black)"
                return None
            except Exception as error:  # the window may be gone for a moment
                return f"unreadable: {error}"

        try:
            reference = wait_for("the first showing", first)
        except Failure:
            raise Failure(f"the window never stood still: {getattr(first, 'seen', 'not shown')}")
        # Its own size, which it offers as its least and largest; in a
        # larger tile at once, the layout cut out of the tile.
        hints = desk.window(wid).get_wm_normal_hints()
        own = (hints.max_width, hints.max_height)
        background = bytes(reference.at(4, 4))
        first_size = desk.size(wid)
        check(first_size[0] >= own[0] and first_size[1] >= own[1],
              f"first shown at {first_size[0]} x {first_size[1]}, smaller than its own {own[0]} x {own[1]}")
        reference = reference.crop(*layout_place(first_size, own), *own)
        place = None if args.wm in TILING else centred(own)

        def step(name, action, maps_at_most=0, new_place=False, moves=False):
            nonlocal place
            before = desk.frame_position(wid)
            watch.take()
            started = time.monotonic()
            action()
            time.sleep(0.3)  # for the manager to begin
            # What the window was seen as, each time it changed, with the
            # seconds since the action: for a failure to tell.
            history = []

            def settled():
                problem = at_rest(None if new_place else place)
                settled.problem = problem
                seen = problem or f"at rest, frame at {desk.frame_position(wid)}"
                if not history or history[-1][1] != seen:
                    history.append((time.monotonic() - started, seen))
                return problem is None
            ok = poll(settled, bool, REST)
            if ok and new_place:
                place = desk.frame_position(wid)
            events = watch.take()
            maps = sum(kind == "map" for kind, _ in events)
            seen = "; ".join(f"{t:.2f} s: {what}" for t, what in history)
            checks.verify(name, ok, f"after {name}: {settled.problem}" + ("" if ok else f"; seen {seen}"))
            if moves:
                checks.verify(name, desk.frame_position(wid) != before, f"{name}: the frame stayed at {before}")
            checks.verify(name, maps <= maps_at_most, f"{name}: mapped {maps} times"
                          + ("" if maps <= maps_at_most else f"; the window's events {events}"))
            print(f"{name}: {'at rest' if ok else settled.problem}, {desk.size(wid)} at {desk.frame_position(wid)},"
                  f" {maps} mappings", flush=True)

        def state(action, *names):
            return lambda: desk.request_state(wid, action, *names)

        def windowsize(w, h):
            return lambda: session.xdotool("windowsize", wid, w, h)

        def command(words):
            return lambda: subprocess.run([w.format(wid=wid, hex=hex(wid)) for w in words], env=session.env,
                                          capture_output=True, timeout=10, check=True)

        def mode(name, width, height):
            def change():
                # Xvfb's output takes a mode added to it, and the screen the
                # mode's size.
                if width != screen[0] or height != screen[1]:
                    for words in (["--newmode", name, "1", str(width), str(width + 1), str(width + 2),
                                   str(width + 3), str(height), str(height + 1), str(height + 2), str(height + 3)],
                                  ["--addmode", "screen", name]):
                        subprocess.run(["xrandr", *words], env=session.env, capture_output=True, timeout=10)
                    output_mode = name
                else:
                    output_mode = f"{width}x{height}"
                subprocess.run(["xrandr", "--output", "screen", "--mode", output_mode, "--fb", f"{width}x{height}"],
                               env=session.env, capture_output=True, timeout=10, check=True)
            return change

        step("map", lambda: None, maps_at_most=1)
        checks.verify("map", args.wm in TILING or own == desk.size(wid), "not at its own size")
        step("maximise", state(1, "MAXIMIZED_VERT", "MAXIMIZED_HORZ"), maps_at_most=1)
        step("restore", state(0, "MAXIMIZED_VERT", "MAXIMIZED_HORZ"))
        step("size", windowsize(1000, 800), new_place=args.wm in TILING)
        step("fullscreen", state(1, "FULLSCREEN"), maps_at_most=1)
        step("size again", windowsize(700, 500), new_place=args.wm in TILING)
        if args.wm in FLOAT_AND_TILE:
            floating, tiled = FLOAT_AND_TILE[args.wm]
            # Both float a window that keeps its size when it opens.
            step("tile", command(tiled), new_place=True)
            step("float", command(floating), new_place=True)
        # Half way to the screen's corner, which keeps the window on it.
        step("move", lambda: session.xdotool("windowmove", wid, *(v // 2 for v in desk.position(wid))),
             new_place=True, moves=args.wm not in TILING)
        small = (screen[0] * 4 // 5, screen[1] * 4 // 5)
        step("shrink", mode("smaller", *small), new_place=True)
        step("grow", mode("larger", *screen), new_place=True)

        watch.take()
        time.sleep(QUIET)
        later = watch.take()
        checks.verify("quiet", not later, f"in the {QUIET} s after the last step: {later}")
        try:
            close_window(session, hex(wid), program)
        except Failure as failure:
            checks.verify("close", False, str(failure))
    checks.close(f"under {args.wm} on {args.screen} at {args.dpi} dpi")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--wm", required=True, help="one of support.session's window managers")
    parser.add_argument("--screen", default="1600x1200")
    parser.add_argument("--dpi", type=int, default=120)
    args = parser.parse_args()
    return run_in_scratch("compass-sequence-", lambda workdir: run(args, workdir))


if __name__ == "__main__":
    sys.exit(main())
