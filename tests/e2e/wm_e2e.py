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
             the title bar (and under awesome its own maximise, Mod4+m),
             leave the window in its normal state, size and place, with the
             whole picture painted
  icons      the window icon at every size a desktop shows
  focus      the keyboard in the text box from the start
  tiled      under i3, tiled (`floating disable`), alone and beside another
             window, and after a fullscreen request taken back: every pixel
             of the client area painted as specified, the layout as at the
             first showing, centred where the tile is larger, from the top
             or left where it is smaller, the window's background around
             it; no resize for 2 s once the tile is taken; floated again,
             the window at its own size and as at first

With --monitors primary-right the screen is two monitors side by side
(xrandr --setmonitor), the primary one on the right, where the window is
to be centred.

With --busy MS the window manager is stopped (SIGSTOP) from before the
program starts until MS milliseconds after the program has asked it for its
window's frame, as a window manager on a loaded machine reads its requests
late.

Each check given on the command line runs in that order; every failure is
reported, and the run fails if any did. Each run starts and stops its own
server, on a display number no other server holds (support.session)."""

import argparse
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.checks import Checklist, Failure, check, poll, run_in_scratch, wait_for  # noqa: E402
from support.compass import check_compass  # noqa: E402
from support import design  # noqa: E402
from support.session import TITLE, WINDOW_MANAGERS, Session, close_window  # noqa: E402
from Xlib import X, error as xerror, protocol  # noqa: E402

CHECKS = ("placed", "steady", "no-resize", "moved", "kept", "icons", "focus", "tiled")
# The screen, and its monitors (name, left, width): one, or two side by
# side with the primary one on the right.
SCREEN = (1280, 1024)
MONITORS = {None: [], "primary-right": [("left", 0, 1280), ("*right", 1280, 1280)]}
# The window at its stored layout's resolution, and its compass (left, top,
# side: the box squared to its width).
CLIENT = design.DESIGN_SIZE
COMPASS = design.RECTS["Compass"][:3]
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
# How long the window is watched from its mapping on for a move: longer
# than any window manager here takes to frame it and report the frame.
WATCH = 1.5

# How long a person takes at least between two actions.
PACE = 0.5

# How long a tiled window is watched for resizes once it has its tile.
STILL = 2.0

# Window managers that bind no Alt+F4 to closing a window: the window is
# closed as a task bar closes it there.
NO_ALT_F4 = {"twm", "awesome", "i3"}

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
        """(left, right, top, bottom) of the frame: as the window manager
        says it, or else as the window that holds the window on the screen
        has it (a reparenting window manager's frame, with its border);
        zero with no window manager."""
        said = self.cardinals(wid, "_NET_FRAME_EXTENTS")
        if said:
            return tuple(said)
        outer = self.window(wid)
        while (tree := outer.query_tree()).parent not in (tree.root, X.NONE):
            outer = tree.parent
        frame = outer.get_geometry()
        (x, y), (width, height) = self.position(wid), self.size(wid)
        right, bottom = frame.x + frame.width + 2 * frame.border_width, frame.y + frame.height + 2 * frame.border_width
        return (x - frame.x, right - x - width, y - frame.y, bottom - y - height)

    def frame_position(self, wid):
        x, y = self.position(wid)
        left, _, top, _ = self.extents(wid)
        return (x - left, y - top)

    def supports(self, name):
        """Whether the window manager lists that atom (_NET_SUPPORTED)."""
        supported = self.root.get_full_property(self.session.atom("_NET_SUPPORTED"), X.AnyPropertyType)
        return supported is not None and self.session.atom(name) in supported.value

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


def watch_mapping(desk, program, busy=None):
    """Waits for the program's window to be created, and records every
    place it is seen at from its mapping on, for WATCH seconds. Returns its
    id, the places in the order seen, and what was seen when: each place
    and frame's extents as they came, with the milliseconds since the
    mapping (for a failure to tell). With `busy` (the time to keep the
    window manager stopped for, and the call that lets it go), the window
    manager is let go on that long after the program has asked for the
    frame (_NET_REQUEST_FRAME_EXTENTS)."""
    desk.root.change_attributes(event_mask=X.SubstructureNotifyMask)
    desk.x.sync()
    started = program()
    wid, seen, trail, mapped_at, asked_at = None, [], [], None, None
    frame_request = desk.session.atom("_NET_REQUEST_FRAME_EXTENTS")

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
            elif event.type == X.ClientMessage and event.client_type == frame_request and asked_at is None:
                asked_at = time.monotonic()
        if busy and asked_at is not None and time.monotonic() >= asked_at + busy[0]:
            busy[1]()
            busy = None
        if wid is None:
            # The title may come a moment after the window: look again.
            wid = next((w.id for w in created if titled(w)), None)
        if wid is not None and desk.viewable(wid):
            place, extents = desk.position(wid), desk.extents(wid)
            if mapped_at is None:
                mapped_at = time.monotonic()
            if not seen or seen[-1] != place:
                seen.append(place)
            if not trail or trail[-1][1:] != (place, extents):
                trail.append((round(1000 * (time.monotonic() - mapped_at)), place, extents))
        time.sleep(0.002)
    check(busy is None, "the program did not ask for its frame")
    check(wid is not None and seen, "the window was not mapped")
    return started, wid, seen, ", ".join(f"{ms} ms: {place} in {extents}" for ms, place, extents in trail)


def expected_frame(outer, primary):
    """Where a frame of that size is centred on the primary monitor (left,
    width)."""
    left, width = primary
    return (left + max((width - outer[0]) // 2, 0), max((SCREEN[1] - outer[1]) // 2, 0))


def layout_place(size, own=CLIENT):
    """Where the layout of its own size `own` stands in a client area of
    that size: centred where the area is larger, from its left or top edge
    where it is smaller."""
    return tuple(max((s - c) // 2, 0) for s, c in zip(size, own))


def off_layout(picture, reference, background, own=CLIENT):
    """What in a client area's picture is not as specified: the part of the
    layout that fits, as at the first showing (`reference`), where
    layout_place puts it, and `background` all round. Returns the number of
    pixels that differ in the layout and around it, and of those around it
    that are black."""
    width, height = picture.width, picture.height
    x, y = layout_place((width, height), own)
    shown = (min(own[0], width - x), min(own[1], height - y))
    wrong = picture.crop(x, y, *shown).differing(reference.crop(0, 0, *shown))
    around = black = 0
    for row in range(height):
        line = picture.pixels[3 * row * width:3 * (row + 1) * width]
        parts = [line[:3 * x], line[3 * (x + shown[0]):]] if y <= row < y + shown[1] else [line]
        for part in parts:
            if part != background * (len(part) // 3):
                pixels = [part[i:i + 3] for i in range(0, len(part), 3)]
                around += sum(p != background for p in pixels)
                black += pixels.count(bytes(3))
    return wrong, around, black


def run(args, workdir):
    checks = Checklist()
    verify = checks.verify

    monitors = MONITORS[args.monitors]
    screen = (sum(width for _, _, width in monitors) or SCREEN[0], SCREEN[1])
    primary = next(((left, width) for name, left, width in monitors if name.startswith("*")), (0, SCREEN[0]))
    with Session(workdir, dpi=design.DESIGN_DPI, screen="x".join(map(str, screen)), wm=args.wm) as session:
        desk = Desk(session)
        for name, left, width in monitors:
            # The first takes Xvfb's one output, so that no monitor of the
            # whole screen is left beside them; a leading * makes it primary.
            output = "screen" if left == 0 else "none"
            geometry = f"{width}/{width // 4}x{SCREEN[1]}/{SCREEN[1] // 4}+{left}+0"  # pixels/millimetres
            subprocess.run(["xrandr", "--setmonitor", name, geometry, output], env=session.env, check=True,
                           capture_output=True, timeout=10)
        # The pointer away from where the window will be: with no window
        # manager the keyboard would follow it. (Xwayland's pointer is
        # weston's, not the test's to move.)
        if session.wm != "weston":
            session.move_pointer(0, 0)
        # Under weston the X server is its Xwayland, and the program is to
        # take X11 there, not Wayland.
        env = dict(session.env, QT_QPA_PLATFORM="xcb") if session.wm == "weston" else None
        busy = None
        if args.busy:
            manager = next(p for p in session.processes if p.args[0] == WINDOW_MANAGERS[session.wm][0][0])
            os.killpg(manager.pid, signal.SIGSTOP)
            busy = (args.busy / 1000, lambda: os.killpg(manager.pid, signal.SIGCONT))
        try:
            program, wid, seen, trail = watch_mapping(desk, lambda: session.start_program(args.binary, env=env), busy)
        finally:
            if busy:
                busy[1]()
        hex_id = hex(wid)
        session.settle()
        client = desk.size(wid)
        check(client == CLIENT, f"client area {client}, expected {CLIENT}")

        def placement():
            """The frame's extents, where the frame is and where it would be
            centred."""
            left, right, top, bottom = extents = desk.extents(wid)
            centred = expected_frame((client[0] + left + right, client[1] + top + bottom), primary)
            return extents, desk.frame_position(wid), centred
        # Where the frame is told after the mapping, the window is placed
        # then, which a busy machine may delay past the fence.
        extents, home, centred = poll(placement, lambda seen: seen[1] == seen[2]) if "placed" in args.checks \
            else placement()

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
                verify(name, home == centred, f"frame at {home} with extents {extents}, centred is {centred}"
                       + ("" if home == centred else f"; the client from its mapping on: {trail}"))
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
                if session.wm == "awesome":
                    # awesome's own maximise, which its title bar's button
                    # does as well.
                    session.xdotool("windowactivate", "--sync", hex_id)
                    session.xdotool("key", "super+m")
                    session.settle()
                    ok, seen_state = normal_at(place)
                    verify(name, ok, f"after Mod4+m: {seen_state or 'as before'}")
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
                # inside it where it was; where the window manager takes no
                # such request (twm), its focus follows the pointer.
                if desk.supports("_NET_ACTIVE_WINDOW"):
                    session.xdotool("windowactivate", "--sync", hex_id)
                elif session.wm is not None:
                    x, y = desk.position(wid)
                    session.move_pointer(x + COMPASS[0] + COMPASS[2] // 2, y + COMPASS[1] + COMPASS[2] // 2)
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

            elif name == "tiled":
                tiled(session, desk, wid, reference, verify)

        check(program.poll() is None, "the program ended")
        close_window(session, hex_id, program, keyboard=session.wm not in NO_ALT_F4)
    checks.close(f"under {args.wm or 'no window manager'}")


def tiled(session, desk, wid, reference, verify):
    """The "tiled" check, under i3: the window tiled as its user tiles it,
    then split beside another window, then asked for full screen, then
    floated again. i3 tiles the test's probe windows too, so that no
    session.settle() is made while the window is tiled: each step waits for
    what it is to bring."""
    name = "tiled"
    window = desk.window(wid)
    # The panel's background, which is the window's (the layout's colour
    # for both), inside its raised edge.
    background = bytes(reference.at(4, 4))

    def i3(*command):
        subprocess.run(["i3-msg", *command], env=session.env, check=True, capture_output=True, timeout=10)

    def still(what):
        """The window's size once it has stood for STILL seconds, checked
        to have kept its size meanwhile (the program's one request for its
        own size, which i3 answers with the tile, is no resize)."""
        window.change_attributes(event_mask=X.StructureNotifyMask)
        desk.x.sync()
        while desk.x.pending_events():
            desk.x.next_event()
        size = desk.size(wid)
        time.sleep(STILL)
        sizes = [size]
        while desk.x.pending_events():
            event = desk.x.next_event()
            if event.type == X.ConfigureNotify and event.window.id == wid:
                sizes.append((event.width, event.height))
        resizes = sum(a != b for a, b in zip(sizes, sizes[1:]))
        verify(name, resizes == 0, f"{what}: {resizes} resizes in {STILL} s once the tile was taken")
        return desk.size(wid)

    def as_specified(what):
        size = still(what)

        def picture():
            image = desk.picture(wid)
            return image, off_layout(image, reference, background)
        # Painted once the window manager has shown it at that size.
        image, (wrong, around, black) = poll(picture, lambda taken: taken[1][:2] == (0, 0))
        verify(name, wrong == 0 and around == 0,
               f"{what}, {size[0]} x {size[1]}, layout at {layout_place(size)}: {wrong} pixels of the layout "
               f"differ, {around} around it are not the background ({black} black)")
        return size

    i3(f"[id={wid}] floating disable")
    tile = wait_for("the window tiled", lambda: desk.size(wid) != CLIENT and desk.size(wid))
    tile = as_specified("tiled alone")
    # Beside a window of the test's own: a narrower tile.
    other = desk.root.create_window(0, 0, 100, 100, 0, X.CopyFromParent)
    other.set_wm_name("beside")
    other.map()
    desk.x.flush()
    wait_for("a narrower tile", lambda: desk.size(wid)[0] < CLIENT[0])
    # The window active again, with the text cursor in its text box as at
    # the first showing.
    session.xdotool("windowactivate", "--sync", hex(wid))
    as_specified("beside another window")
    other.destroy()
    desk.x.flush()
    wait_for("the whole tile again", lambda: desk.size(wid) == tile)
    # The window goes full screen, then back to the tile: watched from
    # before the request, since the tile alone is there before the window
    # manager has taken the request, and a wait for it could end too soon.
    window.change_attributes(event_mask=X.StructureNotifyMask)
    desk.x.sync()
    desk.request_state(wid, 1, "FULLSCREEN")

    def left_tile():
        while desk.x.pending_events():
            event = desk.x.next_event()
            if event.type == X.ConfigureNotify and event.window.id == wid and (event.width, event.height) != tile:
                return True
        return False
    wait_for("the full-screen size", left_tile)
    wait_for("the full-screen state taken back", lambda: "FULLSCREEN" not in desk.state(wid)
             and desk.size(wid) == tile)
    as_specified("after a full-screen request")
    i3(f"[id={wid}] floating enable")
    try:
        wait_for("its own size", lambda: desk.size(wid) == CLIENT and desk.picture(wid) == reference)
        floated = True
    except Failure:
        floated = False
    verify(name, floated, f"floated again: {desk.size(wid)[0]} x {desk.size(wid)[1]}, "
           f"{'as at first' if floated else 'not as at first'}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--wm", help="the window manager, or none")
    parser.add_argument("--monitors", choices=[name for name in MONITORS if name], help="two monitors, not one")
    parser.add_argument("--busy", type=int, metavar="MS",
                        help="the window manager stopped until MS ms after the program asks for its frame")
    parser.add_argument("checks", nargs="*",
                        help=f"the checks to run, of {', '.join(CHECKS)}; all but tiled by default")
    args = parser.parse_args()
    args.checks = args.checks or [name for name in CHECKS if name != "tiled"]
    for name in set(args.checks) - set(CHECKS):
        parser.error(f"no check named {name!r}")
    if args.busy and args.wm not in WINDOW_MANAGERS:
        parser.error("--busy stops one of the window managers that support.session starts")
    if "tiled" in args.checks and args.wm != "i3":
        parser.error("the window is tiled under i3 only")
    args.wm = None if args.wm in (None, "none") else args.wm
    return run_in_scratch("compass-wm-", lambda workdir: run(args, workdir))


if __name__ == "__main__":
    sys.exit(main())
