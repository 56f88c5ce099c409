#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary in a real X server (Xvfb) at the given
Xft.dpi and checks that the whole of the text box's text can be read in
it: on a screenshot, the box shows as many paragraphs of writing as its
text holds, as a screen reader reads the text over the accessibility bus
(AT-SPI), and the lowest line of writing has at least a line's height free
below it, so that no line is cut off. (The box tells a screen reader the
place of a character only within its paragraph, and no character at a
point, so the screenshot is what tells where the text ends.)

Needs Debian's python3 with the AT-SPI bindings and python3-xlib. Each run
starts and stops its own X server, on a display number no other server
holds, and D-Bus session bus."""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.atspi import Reader, find  # noqa: E402
from support.checks import check, run_in_scratch  # noqa: E402
from support.session import TITLE, Bus, Session, close_window  # noqa: E402

MEMO = "About the drawing"


def run(args, workdir):
    # Room for the window at the largest resolution.
    with Session(workdir, dpi=args.dpi, screen="2560x1600") as session:
        Bus(session)
        reader = Reader()
        program = session.start_program(args.binary)
        app = reader.wait("the program on the accessibility bus", lambda: reader.application("Compass"))
        wid = session.find_window()
        reader.wait("the window in the tree", lambda: app.get_child_count() > 0)
        memo = find(reader, find(reader, app, "frame", TITLE), "text", MEMO)
        screen = reader.Atspi.CoordType.SCREEN
        box = memo.get_extents(screen)
        text = memo.get_text(0, -1).rstrip()
        check(text, "the text box is empty")
        # Paragraphs: runs of lines with writing between empty lines.
        paragraphs = 0
        blank = True
        for block in text.split("\n"):
            paragraphs += blank and bool(block.strip())
            blank = not block.strip()
        line = memo.get_character_extents(0, screen).height
        check(line > 0, "the text box gives its first character no height")

        # The rows of the box, inside its border, that hold writing: pixels
        # well away from the box's own colour. A gap of most of a line
        # between two rows of writing is an empty line.
        inset = 3
        x0, y0, width, height = box.x + inset, box.y + inset, box.width - 2 * inset, box.height - 2 * inset
        image = session.screenshot()
        check(image, "no screenshot")
        background = image.at(x0 + width - 2, y0 + height - 2)

        def ink(x, y):
            return sum(abs(a - b) for a, b in zip(image.at(x, y), background)) > 200
        rows = [y for y in range(y0, y0 + height) if any(ink(x, y) for x in range(x0, x0 + width))]
        check(rows, "no writing seen in the text box")
        seen = 1 + sum(1 for above, below in zip(rows, rows[1:]) if below - above > 0.75 * line)
        free = y0 + height - 1 - rows[-1]
        print(f"{args.dpi} dpi: box {box.width} x {box.height}; {seen} paragraphs seen of {paragraphs}; "
              f"{free} pixels free below the writing, a line is {line}")
        check(seen == paragraphs, f"at {args.dpi} dpi the box shows {seen} paragraphs of {paragraphs}")
        check(free >= line, f"at {args.dpi} dpi only {free} pixels are free below the text, less than a line")
        close_window(session, wid, program)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--dpi", type=int, required=True)
    args = parser.parse_args()
    return run_in_scratch("compass-memo-", lambda workdir: run(args, workdir))


if __name__ == "__main__":
    sys.exit(main())
