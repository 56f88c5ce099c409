#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""A window manager of the tests' own that frames a window in the order a
busy kwin does, every time: it maps the window in a frame of 1 x 1 pixels at
the screen's corner and says the frame's extents, and gives the frame its
size and place LATE seconds after, the window where it asked to be with the
title bar above it. A move asked of a framed window moves the frame with
it; what it is asked of a window it does not manage it does as asked.
Started by support.session as the window manager "lateframe"; runs until
its X server goes."""

import select
import time

from Xlib import X, Xatom, display, error as xerror
from Xlib.protocol import event as xevent

TOP = 24
LATE = 0.3


def main():
    x = display.Display()
    root = x.screen().root
    root.change_attributes(event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    x.sync()
    atom = x.intern_atom
    check = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, override_redirect=True)
    for window in (root, check):
        window.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
    root.change_property(atom("_NET_SUPPORTED"), Xatom.ATOM, 32, [atom("_NET_FRAME_EXTENTS")])
    frames = {}  # client id -> (client, frame)
    due = []  # (time, client, its place and size as asked)

    def tell(client, at_x, at_y, width, height):
        """The place the window manager gives the window, as ICCCM has it
        told: a synthetic ConfigureNotify."""
        client.send_event(xevent.ConfigureNotify(
            window=client, event=client, x=at_x, y=at_y, width=width, height=height, border_width=0,
            above_sibling=X.NONE, override=False), event_mask=X.StructureNotifyMask)

    def handle(e):
        if e.type == X.MapRequest:
            client = e.window
            if client.id in frames:
                client.map()
                return
            asked = client.get_geometry()
            frame = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                       event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            client.change_save_set(X.SetModeInsert)
            client.reparent(frame, 0, TOP)
            client.change_property(atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL, 32, [0, 0, TOP, 0])
            client.change_property(atom("WM_STATE"), atom("WM_STATE"), 32, [1, X.NONE])
            client.map()
            frame.map()
            frames[client.id] = (client, frame)
            due.append((time.monotonic() + LATE, client.id, (asked.x, asked.y, asked.width, asked.height)))
        elif e.type == X.ConfigureRequest:
            if e.window.id in frames:
                client, frame = frames[e.window.id]
                place = frame.get_geometry()
                at_x = e.x if e.value_mask & X.CWX else place.x
                at_y = e.y if e.value_mask & X.CWY else place.y + TOP
                size = client.get_geometry()
                width = e.width if e.value_mask & X.CWWidth else size.width
                height = e.height if e.value_mask & X.CWHeight else size.height
                frame.configure(x=at_x, y=at_y - TOP, width=width, height=height + TOP)
                client.configure(width=width, height=height)
                tell(client, at_x, at_y, width, height)
            else:
                fields = {"x": X.CWX, "y": X.CWY, "width": X.CWWidth, "height": X.CWHeight,
                          "border_width": X.CWBorderWidth}
                e.window.configure(**{name: getattr(e, name) for name, bit in fields.items() if e.value_mask & bit})
        elif e.type in (X.UnmapNotify, X.DestroyNotify) and e.window.id in frames:
            client, frame = frames.pop(e.window.id)
            if e.type == X.UnmapNotify:
                client.reparent(root, 0, 0)
                client.change_property(atom("WM_STATE"), atom("WM_STATE"), 32, [0, X.NONE])
            frame.destroy()

    while True:
        now = time.monotonic()
        for when, wid, (at_x, at_y, width, height) in [d for d in due if d[0] <= now]:
            due.remove((when, wid, (at_x, at_y, width, height)))
            if wid in frames:
                client, frame = frames[wid]
                frame.configure(x=at_x, y=at_y - TOP, width=width, height=height + TOP)
                tell(client, at_x, at_y, width, height)
        x.flush()
        wait = min((when for when, _, _ in due), default=now + 1) - now
        select.select([x.fileno()], [], [], max(wait, 0))
        while x.pending_events():
            try:
                handle(x.next_event())
            except xerror.XError:
                pass  # the window went meanwhile


if __name__ == "__main__":
    try:
        main()
    except (xerror.ConnectionClosedError, BrokenPipeError, OSError):
        pass  # the server went
