#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary in a real X server (Xvfb) with the desktop's
accessibility bus (AT-SPI) switched on, as a screen reader switches it on,
and reads the window as a screen reader does: the names and roles of its
controls, what it hears when the focus moves, the heading field as a spin
button with its value and the value it is told after a typed change, a step
and a paste, the compass's description as the heading is typed and the
compass type changed, announced as a notification where the focus is not in
the heading field, and the footer link followed through its press action.
With --switch-on PROPERTY the bus is off when the program starts and is
switched on by that property of org.a11y.Status once the window shows, as a
screen reader turned on later switches it on; with --no-display-address
too, the X display does not tell the bus's address, as under Wayland. The
run then switches the bus off and on again and checks that the program
still speaks.

Needs Debian's python3 with the AT-SPI bindings (python3-gi,
gir1.2-atspi-2.0) and python3-xlib. Each run starts and stops its own X
server, on a display number no other server holds, and D-Bus session bus."""

import argparse
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.atspi import Reader, find, labels  # noqa: E402
from support.checks import Failure, check, run_in_scratch, wait_for  # noqa: E402
from support.session import TITLE, Bus, Session, close_window  # noqa: E402

CAPTION = "Heading angle in degrees"
SWITCHES = ("IsEnabled", "ScreenReaderEnabled")


def switch(bus, on, properties):
    for name in properties:
        bus.call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                 "org.a11y.Status", name, "<true>" if on else "<false>")


def run(args, workdir):
    with Session(workdir, dpi=120, screen="1280x1024") as session:
        bus = Bus(session)
        if args.switch_on:
            switch(bus, False, SWITCHES)
            if args.no_display_address:
                session.x.screen().root.delete_property(session.atom("AT_SPI_BUS"))
                session.x.sync()
        reader = Reader()
        program = session.start_program(args.binary)
        if args.switch_on:
            session.find_window()
            switch(bus, True, [args.switch_on])

        app = reader.wait("the program on the accessibility bus", lambda: reader.application("Compass"))
        wid = session.find_window()
        reader.wait("the window in the tree", lambda: app.get_child_count() > 0)

        # What a screen reader finds, control by control.
        frame = find(reader, app, "frame", TITLE)
        footer_text = "© 2026 The Compass developers · " + args.home_page
        for role, name in (("spin button", ""), ("label", CAPTION), ("panel", "Compass type"),
                           ("radio button", "Rotate dial"), ("radio button", "Rotate pointer"),
                           ("text", "About the drawing"), ("link", footer_text), ("image", "Compass")):
            find(reader, frame, role, name)
        # One frame, the window: the panel inside it is no window of its own.
        frames = [n.get_name() for n in reader.nodes(app) if n.get_role_name() == "frame"]
        check(frames == [TITLE], f"frames in the tree: {frames}")
        # The heading field: one spin button, its value read from its text,
        # named by the caption that labels it and by nothing else, so that a
        # screen reader that reads both says the caption once.
        heading = find(reader, frame, "spin button", "")
        check(labels(heading) == [CAPTION], f"the heading field is labelled by {labels(heading)}")
        limits = (heading.get_current_value(), heading.get_minimum_value(), heading.get_maximum_value(),
                  heading.get_minimum_increment())
        check(limits == (45, -3600, 3600, 1), f"the heading's value, limits and step: {limits}")
        check(heading.get_child_count() == 0, f"the heading field has {heading.get_child_count()} children")
        check(heading.get_text(0, -1) == "45" and heading.get_character_count() == 2,
              f"the heading field's text: {heading.get_text(0, -1)!r}")
        compass = find(reader, frame, "image", "Compass")
        check(compass.get_description() == "heading 45 degrees, rotate dial",
              f"the compass at start: {compass.get_description()!r}")

        # Focus starts in the memo; Tab reaches the heading field with its
        # text selected, where typing replaces it key by key. 361 folds to 1
        # inside the last key's change: the reader hears the folded heading
        # and never 361. Then Tab to the selected item and Down to the other.
        # Each step waits for its own change before the next key goes.
        # Qt learns which events a reader listens to from the registry a
        # moment after it starts, and a focus that comes before that is
        # not announced: the memo's state tells where the focus went.
        session.xdotool("windowactivate", "--sync", wid)
        memo = find(reader, frame, "text", "About the drawing")
        focused = reader.Atspi.StateType.FOCUSED
        reader.wait("the memo focused", lambda: ("text", "About the drawing") in reader.focused
                    or memo.get_state_set().contains(focused))
        session.xdotool("key", "Tab")
        reader.wait("the heading field focused", lambda: reader.focused[-1:] == [("spin button", "")])
        steps = (("3", "heading 3 degrees, rotate dial"), ("6", "heading 36 degrees, rotate dial"),
                 ("1", "heading 1 degree, rotate dial"), ("Tab", None), ("Down", "heading 1 degree, rotate pointer"))
        changes = 0
        for key, description in steps:
            session.xdotool("key", key)
            if description is None:
                reader.wait("rotate dial focused", lambda: reader.focused[-1:] == [("radio button", "Rotate dial")])
                continue
            changes += 1
            try:
                reader.wait(f"{description!r} announced", lambda: len(reader.descriptions) >= changes
                            and compass.get_description() == description)
            except Failure:
                raise Failure(f"after {key}: {len(reader.descriptions)} description changes, the compass says"
                              f" {compass.get_description()!r}, expected {description!r}")
        # Events of one sender arrive in order: once the focus that the last
        # Tab moves is heard, every description change before it is in.
        session.xdotool("key", "Tab")
        reader.wait("the memo focused again", lambda: reader.focused[-1:] == [("text", "About the drawing")])
        check(reader.descriptions == ["Compass"] * changes,
              f"description changes from {reader.descriptions}, expected {changes} from the compass")
        # The compass announces its new description where the focus is not
        # in the heading field, which says the heading itself: the compass
        # type's change, as a notification of the compass's.
        notice = [("notification", "heading 1 degree, rotate pointer", "Compass")]
        check(reader.shown == notice, f"shown {reader.shown}, expected {notice}")
        check(compass.get_child_count() == 1 and compass.get_child_at_index(0).get_role_name() == "notification",
              f"the compass holds {[c.get_role_name() for c in (compass.get_child_at_index(i) for i in range(compass.get_child_count()))]}")
        # The field was told each heading as it came to stand, the folded 1
        # and never 361.
        told = [("", 3), ("", 36), ("", 1)]
        check([(name, value) for role, name, value in reader.values] == told
              and all(role == "spin button" for role, name, value in reader.values),
              f"value changes {reader.values}, expected {told}")

        # Back in the field: a step by the Up key, one by a click on the up
        # arrow (the right end of the field's upper half, 680, 80 and
        # 65 x 34 in the layout at 120 dpi), then a paste that folds. Each
        # value change is heard from the focused spin button.
        session.xdotool("key", "shift+Tab", "shift+Tab")
        reader.wait("the heading field focused again", lambda: reader.focused[-1:] == [("spin button", "")])
        clipboard = session.start(["xclip", "-selection", "clipboard", "-quiet"], "xclip", stdin=subprocess.PIPE)
        clipboard.stdin.write(b"1000")
        clipboard.stdin.close()
        up_arrow = ["mousemove", "--window", wid, str(680 + 65 - 8), str(80 + 9), "click", "1"]
        for action, value in ((["key", "Up"], 2), (up_arrow, 3), (["key", "ctrl+a", "ctrl+v"], 280)):
            session.xdotool(*action)
            reader.wait(f"the value {value} heard", lambda: reader.values[-1:] == [("spin button", "", value)])
        check(heading.get_current_value() == 280, f"the heading reads {heading.get_current_value()}")

        # The caret and the selection in "280", the caret at its end: each
        # move told from the field, as the typing before was.
        field = ("spin button", "")
        for key, told_now, caret, selection in (("Home", ["caret 0"], 0, (0, 0)), ("Right", ["caret 1"], 1, (0, 0)),
                                                ("shift+End", ["selection"], 3, (1, 3)),
                                                ("Left", ["selection", "caret 1"], 1, (0, 0))):
            before = len(reader.carets)
            session.xdotool("key", key)
            try:
                reader.wait(f"the caret told after {key}", lambda: [c[2] for c in reader.carets[before:]] == told_now)
            except Failure:
                raise Failure(f"after {key} the field told {reader.carets[before:]}, expected {told_now}")
            span = heading.get_selection(0) if heading.get_n_selections() else None
            check(heading.get_caret_offset() == caret and ((span.start_offset, span.end_offset) if span else (0, 0))
                  == selection, f"after {key}: caret {heading.get_caret_offset()}, selection {span and (span.start_offset, span.end_offset)}")
        # Moved by assistive technology.
        check(heading.set_caret_offset(2), "the caret could not be set")
        reader.wait("the caret set told", lambda: reader.carets[-1:] == [(*field, "caret 2")])
        check({c[:2] for c in reader.carets} == {field}, f"caret moves told from {set(c[:2] for c in reader.carets)}")
        session.xdotool("key", "Tab", "Tab")
        reader.wait("the memo focused once more", lambda: reader.focused[-1:] == [("text", "About the drawing")])
        told += [("", 2), ("", 3), ("", 280)]
        check([(name, value) for role, name, value in reader.values] == told,
              f"value changes {reader.values}, expected {told}")

        if args.switch_on:
            # Off and on again, as a screen reader that quits and starts again.
            switch(bus, False, SWITCHES)
            switch(bus, True, [args.switch_on])
            session.xdotool("key", "Tab")
            reader.wait("the heading field focused after the bus came back",
                        lambda: reader.focused[-1:] == [("spin button", "")])

        # The footer is out of the keyboard's reach; its press action follows it.
        footer = find(reader, frame, "link", footer_text)
        actions = [footer.get_action_name(i) for i in range(footer.get_n_actions())]
        check(actions == ["Press"], f"the footer's actions are {actions}")
        footer.do_action(0)
        lines = wait_for("the home page opened", session.opened)
        check(lines == [args.home_page], f"the opener got {lines}")
        check(program.poll() is None, "the program ended")

        # Closing the window ends the program cleanly with the bus in use.
        close_window(session, wid, program)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--home-page", required=True)
    parser.add_argument("--switch-on", choices=SWITCHES)
    parser.add_argument("--no-display-address", action="store_true")
    args = parser.parse_args()

    return run_in_scratch("compass-a11y-", lambda workdir: run(args, workdir))


if __name__ == "__main__":
    sys.exit(main())
