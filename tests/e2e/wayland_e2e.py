#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary as a native Wayland client (Qt's wayland
platform) in a headless weston, and checks on weston's own screenshots:

  painted      the compass where the layout puts it, in a window drawn in
               full
  no-maximise  the window's title bar, which Qt draws itself here, has no
               maximise button (a hollow square among its buttons)
  sharp        on an output of the scale given (--scale), the compass drawn
               at the output's own resolution: pixel for pixel as
               compass-render (--render) draws the box's side in device
               pixels at 96 pixels per inch times the scale, which a picture
               drawn smaller and enlarged by weston misses

Each run starts and stops its own weston, on a socket in a runtime folder
of its own (support.session)."""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.checks import Checklist, Failure, check, run_in_scratch, wait_for  # noqa: E402
from support.compass import check_compass, rendered  # noqa: E402
from support.pixels import BLACK  # noqa: E402
from support.session import Session  # noqa: E402

CHECKS = ("painted", "no-maximise", "sharp")
# The output in logical pixels (weston makes its device pixels that times the scale).
SCREEN = (1000, 800)
# The window's layout at 96 pixels per inch, which Qt uses on Wayland:
# the client area and the compass in it (left, top, side).
CLIENT = (666, 482)
COMPASS = (324, 96, 325)


def find_compass(image, least):
    """The top-left corner and side of the compass: the first row with at
    least `least` black pixels in a row, the compass's top border. Each row
    is searched as bytes: a screen at scale 3 has twelve million pixels."""
    black = bytes(BLACK) * least
    width = 3 * image.width
    for y in range(image.height):
        row = image.pixels[y * width:(y + 1) * width]
        at = row.find(black)
        while at >= 0 and at % 3:  # inside a pixel of another colour
            at = row.find(black, at + 1)
        if at >= 0:
            x = end = at // 3
            while end < image.width and image.at(end, y) == BLACK:
                end += 1
            return (x, y), end - x
    return None


def glyphs(image, x0, y0, x1, y1):
    """The marks on a title bar's stretch, each as (left, top, right, bottom):
    runs of columns holding pixels well away from the bar's colour."""
    bar = image.at(x0, y1)

    def ink(x, y):
        return sum(abs(a - b) for a, b in zip(image.at(x, y), bar)) > 60
    marks, start = [], None
    for x in range(x0, x1 + 2):
        rows = [y for y in range(y0, y1 + 1) if x <= x1 and ink(x, y)]
        if rows and start is None:
            start, top, bottom = x, rows[0], rows[-1]
        elif rows:
            top, bottom = min(top, rows[0]), max(bottom, rows[-1])
        elif start is not None:
            marks.append((start, top, x - 1, bottom, ink))
            start = None
    return marks


def run(args, workdir):
    checks = Checklist()
    verify = checks.verify

    s = args.scale
    # At scale 1 the compass has its side at 96 pixels per inch; on a larger
    # scale, whatever side the layout gives it there.
    least = COMPASS[2] if s == 1 else 2 * COMPASS[2] // 3 * s
    with Session(workdir, screen="x".join(map(str, SCREEN)), wm="weston", scale=s) as session:
        program = session.start_program(args.binary, env=dict(session.env, QT_QPA_PLATFORM="wayland"))

        def compass_shown():
            check(program.poll() is None, f"the program ended with status {program.returncode}")
            image = session.screenshot()  # None while weston has none to give
            found = image and find_compass(image, least)
            if not found:
                return None
            (at, side) = found
            try:
                check_compass(image, at, side, f"first showing, the compass of side {side}")
            except Failure as failure:
                compass_shown.last = failure
                return None
            return image, at, side
        compass_shown.last = Failure(f"no compass of side {least} or more on the screen")
        try:
            image, at, side = wait_for("the compass", compass_shown)
        except Failure:
            raise compass_shown.last
        check(s > 1 or side == COMPASS[2], f"the compass's side is {side}, expected {COMPASS[2]}")
        left, top = at[0] - s * COMPASS[0], at[1] - s * COMPASS[1]
        right, bottom = left + s * CLIENT[0] - 1, top + s * CLIENT[1] - 1

        for name in args.checks:
            if name == "painted":
                # The footer's link across the bottom, the panel's colour
                # in the corners, inside the panel's frame: the window drawn to
                # its edges.
                d = 2 * s
                corners = [image.at(x, y) for x, y in ((left + d, top + d), (right - d, top + d),
                                                       (left + d, bottom - d), (right - d, bottom - d))]
                verify(name, len(set(corners)) == 1 and corners[0] not in (BLACK,),
                       f"client area {s * CLIENT[0]} x {s * CLIENT[1]} at {left}, {top}, corners {corners}")
            elif name == "no-maximise":
                # The buttons sit at the right end of the bar above the client area.
                marks = glyphs(image, right - 110 * s, top - 26 * s, right, top - 4 * s)
                hollow = [(x0, y0, x1, y1) for x0, y0, x1, y1, ink in marks
                          if x1 - x0 >= 5 * s and y1 - y0 >= 4 * s and not ink((x0 + x1) // 2, (y0 + y1) // 2)]
                verify(name, marks and not hollow,
                       f"{len(marks)} buttons on the title bar, maximise squares at {hollow or 'none'}")
            elif name == "sharp":
                expected = rendered(args.render, workdir, s * COMPASS[2], 96 * s)
                differing = image.crop(*at, side, side).differing(expected)
                verify(name, differing == 0, f"compass of side {side} at scale {s}: {differing} pixels differ from "
                       f"compass-render --dpi {96 * s} --size {s * COMPASS[2]}")
        check(program.poll() is None, "the program ended")
    checks.close(f"under weston at scale {s}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--render", help="compass-render, for the check sharp")
    parser.add_argument("checks", nargs="*", help=f"the checks to run, of {', '.join(CHECKS)}; all by default")
    args = parser.parse_args()
    args.checks = args.checks or list(CHECKS)
    for name in set(args.checks) - set(CHECKS):
        parser.error(f"no check named {name!r}")
    if "sharp" in args.checks and not args.render:
        parser.error("the check sharp needs --render")
    return run_in_scratch("compass-wayland-", lambda workdir: run(args, workdir))


if __name__ == "__main__":
    sys.exit(main())
