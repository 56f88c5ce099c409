#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary in a real X server (Xvfb) with Orca, the
screen reader, on the desktop's accessibility bus, and reads what Orca
would say from its debug log (speech itself is off: -d speech): the heading
field spoken as a spin button by its caption and its value when Tab reaches
it, each step of the Up key spoken as the new heading, and a paste that
folds spoken as the folded heading; the character at the caret as Home and
Right move it, where-am-I saying the field's caption once, and the
compass's new description after a change of the compass type. With --orca-after-window Orca starts
once the window shows and the heading has been stepped, on a bus that was
off until then, as a user turns the screen reader on while the program runs;
Orca switches the bus on.

Needs Debian's python3 with the AT-SPI bindings and python3-xlib, orca and
xclip. Each run starts and stops its own X server, session bus and Orca,
with Orca's settings in the run's own folder."""

import argparse
import errno
import os
import re
import socket
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.atspi import Reader, find  # noqa: E402
from support.checks import Failure, check, run_in_scratch, wait_for  # noqa: E402
from support.session import TITLE, Bus, Session, close_window  # noqa: E402

# One utterance a line: SPEECH OUTPUT: 'text' and, in Orca 43, its voice settings.
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(?:\{.*\})?$", re.M)


class Orca:
    """Orca, and what it says as its debug log shows it."""

    def __init__(self, session, nudge=None):
        self.session = session
        self._nudged = 0.0
        self._nudge_once = nudge
        self.log = os.path.join(session.workdir, "orca-debug.log")  # shown with the others on a failure
        process = session.start(["orca", "--disable", "speech", "--user-prefs",
                                 os.path.join(session.workdir, "orca-settings"), "--debug-file", self.log], "orca")
        wait_for("Orca started", lambda: self._nudge("Startup complete" in self._text() or process.poll() is not None),
                 timeout=30)
        check(process.poll() is None, f"Orca ended with status {process.returncode}: another Orca runs for this user")
        self._nudge_once = None

    def _nudge(self, done):
        """Orca writes its log out in blocks; a press of Shift, which the
        window ignores and Orca logs at length, pushes out what it has, or
        the nudge given for Orca's start."""
        if not done and time.monotonic() - self._nudged > 0.5:
            if self._nudge_once:
                self._nudge_once()
            else:
                self.session.xdotool("key", "shift")
            self._nudged = time.monotonic()
        return done

    def _text(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def spoken(self):
        """Every utterance so far, in order."""
        return [m.group(1).strip() for m in SPOKEN.finditer(self._text())]

    def hear(self, what, after, *alternatives):
        """Waits until `what` (or one of the alternatives) is said after the
        first `after` utterances, and returns the number said by then."""
        def said():
            spoken = self.spoken()
            return self._nudge(len(spoken) if {what, *alternatives} & set(spoken[after:]) else None)
        try:
            return wait_for(repr(what), said)
        except Failure:
            raise Failure(f"Orca never said {what!r}; after the first {after} it said {self.spoken()[after:]}")


def caret_nudge():
    """Moves the memo's caret between its first two places, once the program
    is on the accessibility bus."""
    reader = Reader()
    place = [0]

    def nudge():
        app = reader.application("Compass")
        if app is None or app.get_child_count() == 0:
            return
        place[0] ^= 1
        find(reader, app, "text", "About the drawing").set_caret_offset(place[0])
    return nudge


# Orca runs once for each user, counting every process of that user on the
# machine: a second one quits, and one started with --replace kills every
# other. Runs of this test take turns, another build tree's and one in a
# root of its own (with its own /tmp and process numbers) among them,
# through a name in the abstract socket namespace, which the machine's
# network namespace holds for them all and which is let go when its holder
# ends, however it ends.
LOCK = "\0compass-e2e-orca"


def run(args, workdir):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as lock:
        while True:
            try:
                lock.bind(LOCK)
                break
            except OSError as error:
                if error.errno != errno.EADDRINUSE:
                    raise
                time.sleep(0.2)
        run_with_orca(args, workdir)


def run_with_orca(args, workdir):
    with Session(workdir, dpi=120, screen="1280x1024") as session:
        bus = Bus(session)
        if args.orca_after_window:
            # Off, as on a desktop where no screen reader has run yet.
            bus.call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                     "org.a11y.Status", "IsEnabled", "<false>")
        else:
            orca = Orca(session)
        program = session.start_program(args.binary)
        wid = session.find_window()
        session.xdotool("windowactivate", "--sync", wid)
        start = 45
        if args.orca_after_window:
            # A step in the heading field before Orca starts, heard by no one.
            session.xdotool("key", "Tab", "Up", "shift+Tab")
            start = 46
            # While Orca starts, the program hands it each key over the bus
            # and waits for its answer: on a loaded machine presses of Shift
            # every half second piled up unanswered (the program logged
            # NoReply for each) until Orca ended by SIGKILL. The log is
            # pushed out by moving the memo's caret over the bus instead.
            orca = Orca(session, nudge=caret_nudge())
        digits = str(start)
        # The window, or the memo in it that has the focus.
        said = orca.hear(f"{TITLE} frame.", 0, "About the drawing text.")

        # Orca hears the keys from the program: the Tab is echoed.
        tabbed = said
        session.xdotool("key", "Tab")
        said = orca.hear(f"Heading angle in degrees {digits} spin button.", said)
        check("tab" in orca.spoken()[tabbed:said], f"Orca echoed no Tab: {orca.spoken()[tabbed:said]}")
        # The field's text read as a text field's: the character at the
        # caret as it moves; where-am-I says the caption once.
        for key, heard in (("Home", digits[0]), ("Right", digits[1]),
                           ("KP_Enter", f"Heading angle in degrees spin button {digits}.")):
            session.xdotool("key", key)
            said = orca.hear(heard, said)
        # Each step said once, as the value, and not again for the caret
        # that the new text moves.
        stepped = said
        values = [str(start + 1), str(start + 2)]
        for value in values:
            session.xdotool("key", "Up")
            said = orca.hear(value, said)
        steps = [s for s in orca.spoken()[stepped:] if s in values]
        check(steps == values, f"Orca said the steps as {steps}")

        # A paste of 1000 folds to 280 inside the change: Orca hears the
        # folded heading and none of the values on the way.
        clipboard = session.start(["xclip", "-quiet", "-selection", "clipboard", "-i"], "xclip",
                                  stdin=subprocess.PIPE)
        clipboard.stdin.write(b"1000")
        clipboard.stdin.close()
        wait_for("the clipboard served", lambda: session.output(["xclip", "-o", "-selection", "clipboard"]) == "1000")
        session.xdotool("key", "ctrl+a", "ctrl+v")
        before = said
        said = orca.hear("280", said)
        heard = orca.spoken()[before:said]
        check(not {"1000", "640"} & set(heard), f"Orca said the values on the way: {heard}")

        # The compass's new description is heard where the heading field
        # does not say the heading: after the compass type's change, and not
        # while the field has the focus.
        session.xdotool("key", "Tab")
        said = orca.hear("selected radio button", said)
        session.xdotool("key", "Down")
        said = orca.hear("notification heading 280 degrees, rotate pointer.", said)
        notices = [s for s in orca.spoken() if s.startswith("notification")]
        check(notices == ["notification heading 280 degrees, rotate pointer."], f"Orca said {notices}")
        check(program.poll() is None, "the program ended")
        close_window(session, wid, program)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--orca-after-window", action="store_true")
    args = parser.parse_args()
    return run_in_scratch("compass-orca-", lambda workdir: run(args, workdir))


if __name__ == "__main__":
    sys.exit(main())
