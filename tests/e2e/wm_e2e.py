#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary in a real X server (Xvfb) under one window
manager, or none, or in weston's Xwayland under weston, and checks what a user of a fixed-size window expects of
it there:

  placed     the frame centred on the screen at the first showing
  steady     the window never seen anywhere else from its mapping on
  no-resize  no resize handles, no maximise button and neither function
             offered: the Motif hints, and the actions the window manager
             allows
  moved      moved by the user (a drag of the title bar, then xdotool's
             windowmove), the window stays where it was put through a
             shade and its undo where the window manager shades, and after
             the second move through a fullscreen request and its undo
  kept       a maximise and a fullscreen request, and two double clicks on
             the title bar, leave the window in its normal state, size and
             place, with the whole picture painted
  icons      the window icon at every size a desktop shows
  focus      the keyboard in the text box from the start

Each check given on the command line runs in that order; every failure is
reported, and the run fails if any did. Each run starts and stops its own
server, on a display number no other server holds (support.session)."""

import argparse
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.checks import Checklist, Failure, check, run_in_scratch, wait_for  # noqa: E402
from support.compass import check_compass  # noqa: E402
from support.session import TITLE, Session, close_window  # noqa: E402
from Xlib import X, error as xerror, protocol  # noqa: E402

CHECKS = ("placed", "steady", "no-resize", "moved", "kept", "icons", "focus")
SCREEN = (1280, 1024)
# The window at 120 pixels per inch, and its compass (left, top, side).
CLIENT = (888, 643)
COMPASS = (432, 128, 433)
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
# How long the window is watched from its mapping on for a move: longer
# than any window manager here takes to frame it and report the frame.
WATCH = 1.5

# How long a person takes at least between two actions.
PACE = 0.5

# _MOTIF_WM_HINTS: flags, functions, decorations.
MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 0x1, 0x2
MWM_FUNC_ALL, MWM_FUNC_RESIZE, MWM_FUNC_MAXIMIZE = 0x1, 0x2, 0x10
MWM_DECOR_ALL, MWM_DECOR_RESIZEH, MWM_DECOR_MAXIMIZE = 0x1, 0x4, 0x40


class Desk:
    """The session seen through the test's own X connection."""

    def __init__(self, session):
        self.session = session
        self.x = session.x
        self.root = self.x.screen().root

    def window(self, wid):
        return self.x.create_resource_object("window", wid)

    def position(self, wid):
        """Where the client area's top-left corner is on the screen."""
        at = self.window(wid).translate_coords(self.root, 0, 0)
        return (-at.x, -at.y)

    def size(self, wid):
        g = self.window(wid).get_geometry()
        return (g.width, g.height)

    def viewable(self, wid):
        return self.window(wid).get_attributes().map_state == X.IsViewable

    def cardinals(self, wid, name):
        prop = self.window(wid).get_full_property(self.session.atom(name), X.AnyPropertyType)
        return list(prop.value) if prop is not None else None

    def atoms(self, wid, name):
        return [self.x.get_atom_name(a) for a in self.cardinals(wid, name) or []]

    def extents(self, wid):
        """(left, right, top, bottom) of the frame; zero with no window manager."""
        return tuple(self.cardinals(wid, "_NET_FRAME_EXTENTS") or (0, 0, 0, 0))

    def frame_position(self, wid):
        x, y = self.position(wid)
        left, _, top, _ = self.extents(wid)
        return (x - left, y - top)

    def state(self, wid):
        return [name.removeprefix("_NET_WM_STATE_") for name in self.atoms(wid, "_NET_WM_STATE")]

    def request_state(self, wid, action, *names):
        """Asks for a change of _NET_WM_STATE as a pager or task bar does."""
        atoms = [self.session.atom("_NET_WM_STATE_" + name) for name in names] + [0]
        self.root.send_event(protocol.event.ClientMessage(
            window=self.window(wid), client_type=self.session.atom("_NET_WM_STATE"),
            data=(32, [action, atoms[0], atoms[1], 2, 0])),
            event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.x.flush()

    def picture(self, wid):
        """The client area as it is on the screen."""
        image = self.session.screenshot()
        check(image, "no screenshot")
        return image.crop(*self.position(wid), *self.size(wid))


def watch_mapping(desk, program):
    """Waits for the program's window to be created, and records every
    place it is seen at from its mapping on, for WATCH seconds. Returns its
    id and the places in the order seen."""
    desk.root.change_attributes(event_mask=X.SubstructureNotifyMask)
    desk.x.sync()
    started = program()
    wid, seen, mapped_at = None, [], None

    def titled(window):
        try:
            return window.get_wm_name() == TITLE
        except xerror.XError:  # gone already
            return False
    created = []
    end = time.monotonic() + 20
    while time.monotonic() < end and (mapped_at is None or time.monotonic() < mapped_at + WATCH):
        while desk.x.pending_events():
            event = desk.x.next_event()
            if event.type == X.CreateNotify and not event.override:
                created.append(event.window)
        if wid is None:
            # The title may come a moment after the window: look again.
            wid = next((w.id for w in created if titled(w)), None)
        if wid is not None and desk.viewable(wid):
            place = desk.position(wid)
            if mapped_at is None:
                mapped_at = time.monotonic()
            if not seen or seen[-1] != place:
                seen.append(place)
        time.sleep(0.002)
    check(wid is not None and seen, "the window was not mapped")
    return started, wid, seen


def expected_frame(outer):
    return tuple(max((s - o) // 2, 0) for s, o in zip(SCREEN, outer))


def run(args, workdir):
    checks = Checklist()
    verify = checks.verify

    with Session(workdir, dpi=120, screen="x".join(map(str, SCREEN)), wm=args.wm) as session:
        desk = Desk(session)
        # The pointer away from where the window will be: with no window
        # manager the keyboard would follow it. (Xwayland's pointer is
        # weston's, not the test's to move.)
        if session.wm != "weston":
            session.move_pointer(0, 0)
        # Under weston the X server is its Xwayland, and the program is to
        # take X11 there, not Wayland.
        env = dict(session.env, QT_QPA_PLATFORM="xcb") if session.wm == "weston" else None
        program, wid, seen = watch_mapping(desk, lambda: session.start_program(args.binary, env=env))
        hex_id = hex(wid)
        session.settle()
        client = desk.size(wid)
        check(client == CLIENT, f"client area {client}, expected {CLIENT}")
        extents = desk.extents(wid)
        left, right, top, bottom = extents
        home = desk.frame_position(wid)
        centred = expected_frame((client[0] + left + right, client[1] + top + bottom))

        # The picture at the first showing, once painted: every later one
        # must be the same.
        def painted():
            image = desk.picture(wid)
            try:
                check_compass(image, COMPASS[:2], COMPASS[2], "first showing")
            except Failure as failure:
                painted.last = failure
                return None
            return image
        try:
            reference = wait_for("the first paint", painted)
        except Failure:
            raise painted.last

        def same_picture():
            return desk.size(wid) == client and desk.picture(wid).pixels == reference.pixels

        def normal_at(place):
            """The window back in its normal state, size and place, and painted as at first."""
            def holds():
                seen = (f"state {desk.state(wid)}, size {desk.size(wid)}, frame at {desk.frame_position(wid)}"
                        f"{'' if desk.viewable(wid) else ', not shown'}")
                holds.seen = seen if same_picture() else seen + ", picture changed"
                return (not {"FULLSCREEN", "MAXIMIZED_VERT", "MAXIMIZED_HORZ", "SHADED"} & set(desk.state(wid))
                        and desk.size(wid) == client and desk.frame_position(wid) == place
                        and desk.viewable(wid) and holds.seen == seen)
            try:
                wait_for("the normal window", holds)
                return True, ""
            except Failure:
                return False, holds.seen

        for name in args.checks:
            if name == "placed":
                verify(name, home == centred, f"frame at {home} with extents {extents}, centred is {centred}")
            elif name == "steady":
                verify(name, len(seen) == 1, f"client seen at {seen} from its mapping on")
            elif name == "no-resize":
                hints = desk.cardinals(wid, "_MOTIF_WM_HINTS")
                flags, functions, decorations = (hints or [0, 0, 0])[:3]
                offers_function = not flags & MWM_HINTS_FUNCTIONS or (
                    bool(functions & MWM_FUNC_ALL) != bool(functions & (MWM_FUNC_RESIZE | MWM_FUNC_MAXIMIZE)))
                offers_decoration = not flags & MWM_HINTS_DECORATIONS or (
                    bool(decorations & MWM_DECOR_ALL) != bool(decorations & (MWM_DECOR_RESIZEH | MWM_DECOR_MAXIMIZE)))
                verify(name, hints is not None and not offers_function and not offers_decoration,
                       f"_MOTIF_WM_HINTS {[hex(v) for v in hints or []]}")
                if session.wm is not None:
                    allowed = {a.removeprefix("_NET_WM_ACTION_") for a in desk.atoms(wid, "_NET_WM_ALLOWED_ACTIONS")}
                    offered = allowed & {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"}
                    verify(name, not offered, f"{session.wm} allows {sorted(offered) or 'no resize or maximise'}")
            elif name == "moved":
                def windowmove():
                    # xdotool moves the client area; the frame goes with it.
                    session.xdotool("windowmove", hex_id, 120, 140)

                def drag():
                    # The title bar dragged with the first button, as a
                    # person moves a window: the window manager's own move.
                    x, y = desk.position(wid)
                    start = (x + client[0] // 2, y - desk.extents(wid)[2] // 2)
                    session.move_pointer(*start)
                    session.xdotool("mousedown", 1)
                    for step in range(1, 6):
                        session.move_pointer(start[0] + 12 * step, start[1] + 8 * step)
                    session.xdotool("mouseup", 1)
                shade = [("shade", "SHADED")] if session.wm is not None and \
                    "_NET_WM_ACTION_SHADE" in desk.atoms(wid, "_NET_WM_ALLOWED_ACTIONS") else []
                # Each move followed by the requests the window must stay put
                # through; the full-screen request after the last move only,
                # so that no move comes right after a full-screen state taken
                # back (for a moment after that the program returns the window
                # to its place).
                movers = [("dragged by its title bar", drag, shade)] if session.wm is not None else []
                movers.append(("moved by windowmove", windowmove, [("fullscreen", "FULLSCREEN")] + shade))
                for how, mover, steps in movers:
                    before = desk.frame_position(wid)
                    mover()
                    session.settle()
                    moved = wait_for(f"the window {how}", lambda: desk.frame_position(wid) != before and
                                     desk.frame_position(wid))
                    wait_for("the move to end", lambda: desk.frame_position(wid) == moved and same_picture())
                    # The program takes a move for the user's once no maximised
                    # or full-screen state has followed it for a moment (a
                    # window manager may move first and set the state after);
                    # a person's next request comes later than that.
                    time.sleep(PACE)
                    for what, state in steps if session.wm is not None else ():
                        desk.request_state(wid, 1, state)
                        session.settle()
                        desk.request_state(wid, 0, state)
                        session.settle()
                        ok, seen_state = normal_at(moved)
                        verify(name, ok, f"{how} to {moved}, then a {what} and its undo: {seen_state or 'stays'}")
                    if session.wm is None:
                        ok, seen_state = normal_at(moved)
                        verify(name, ok, f"{how} to {moved}: {seen_state or 'stays'}")
            elif name == "kept":
                place = desk.frame_position(wid)
                for state in (("MAXIMIZED_VERT", "MAXIMIZED_HORZ"), ("FULLSCREEN",)):
                    desk.request_state(wid, 1, *state)
                    session.settle()
                    ok, seen_state = normal_at(place)
                    verify(name, ok, f"after a request for {' and '.join(state).lower()}: {seen_state or 'as before'}")
                if session.wm not in (None, "weston"):
                    # A double click on the title bar maximises, or shades
                    # under some window managers; twice, to undo a shade.
                    x, y = desk.position(wid)
                    for _ in range(2):
                        session.move_pointer(x + client[0] // 2, y - desk.extents(wid)[2] // 2)
                        session.xdotool("click", "--repeat", 2, "--delay", 80, 1)
                        session.settle()
                        time.sleep(PACE)  # two double clicks, not one quadruple
                    ok, seen_state = normal_at(place)
                    verify(name, ok, f"after two double clicks on the title bar: {seen_state or 'as before'}")
            elif name == "icons":
                data = desk.cardinals(wid, "_NET_WM_ICON") or []
                sizes, at = [], 0
                while at + 2 <= len(data):
                    width, height = data[at], data[at + 1]
                    sizes.append(width if width == height else (width, height))
                    at += 2 + width * height
                verify(name, sorted(sizes, key=str) == sorted(ICON_SIZES, key=str),
                       f"_NET_WM_ICON holds {sizes}, expected {ICON_SIZES}")
            elif name == "focus":
                # The heading field follows the text box in the tab order:
                # from the text box, Tab selects the field's text, and copying
                # it gives the heading. A window manager's actions above may
                # have moved the focus to no window: the window is activated
                # again then, as a click on it would, which leaves the focus
                # inside it where it was.
                if session.wm is not None:
                    session.xdotool("windowactivate", "--sync", hex_id)
                session.xdotool("key", "Tab", "ctrl+a", "ctrl+c")

                def copied():
                    result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=session.env,
                                            capture_output=True, text=True, timeout=10)
                    return result.stdout if result.returncode == 0 else None
                try:
                    text = wait_for("the copied heading", copied)
                except Failure:
                    text = None
                verify(name, text == "45", f"Tab then copy from the start gives {text!r}, expected the heading '45'")

        check(program.poll() is None, "the program ended")
        close_window(session, hex_id, program, keyboard=True)
    checks.close(f"under {args.wm or 'no window manager'}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--wm", help="the window manager, or none")
    parser.add_argument("checks", nargs="*", help=f"the checks to run, of {', '.join(CHECKS)}; all by default")
    args = parser.parse_args()
    args.checks = args.checks or list(CHECKS)
    for name in set(args.checks) - set(CHECKS):
        parser.error(f"no check named {name!r}")
    args.wm = None if args.wm in (None, "none") else args.wm
    return run_in_scratch("compass-wm-", lambda workdir: run(args, workdir))


if __name__ == "__main__":
    sys.exit(main())
