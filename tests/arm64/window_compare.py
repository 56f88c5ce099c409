#!/usr/bin/python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""The real window of two builds of the program, side by side on one X server.

Starts a private Xvfb on a display number no other server holds, sets Xft.dpi,
runs each program in turn, takes a screenshot of its compass at the heading
it opens with (45) in rotate-dial mode, clicks "Rotate pointer" and takes a
second one, and fails unless the two programs' compasses are the same pixel
for pixel in both modes. The screenshots go to --out; where they differ, a
picture of the differing pixels goes there too.

usage: window_compare.py --reference BIN --candidate BIN --out DIR
                         [--dpi 120] [--compass X,Y --side N] [--rotate-pointer X,Y]
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.checks import Failure, wait_for  # noqa: E402
from support.pixels import RED, grab  # noqa: E402
from support.session import TITLE, Session  # noqa: E402
from support.xserver import stop  # noqa: E402

TIMEOUT = 60.0  # seconds; the candidate may run under an emulator


class Program:
    """One run of a program's window, read through screenshots."""

    def __init__(self, session, binary, log):
        self.session = session
        self.process = subprocess.Popen([binary], env=session.env, stdout=log, stderr=subprocess.STDOUT)
        ids = wait_for(f"the window of {binary}", self.find, TIMEOUT, interval=0.1)
        self.window = ids[0]

    def find(self):
        if self.process.poll() is not None:
            raise Failure(f"the program ended early, exit status {self.process.returncode}")
        return self.session.output(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"]).split()

    def settled(self, box, unlike=None):
        """A capture of the painted compass in box (left, top, width,
        height of the client area) that two in a row agree on, and that
        differs from unlike. A window mapped but not yet painted shows
        black; the compass is painted once its pointer's red half shows."""
        previous = [None]

        def probe():
            shot = grab(self.session.env, self.window, box, TIMEOUT)
            done = shot and shot == previous[0] and shot != unlike and shot.count(RED) > 50
            previous[0] = shot
            return shot if done else None
        return wait_for("a settled picture", probe, TIMEOUT, interval=0.1)

    def click(self, at):
        self.session.xdotool("mousemove", "--window", self.window, at[0], at[1], "click", "1")

    def close(self):
        stop(self.process)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reference", required=True)
    parser.add_argument("--candidate", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--dpi", type=int, default=120)
    # Where the stored layout puts the compass and the "Rotate pointer"
    # button at 120 pixels per inch.
    parser.add_argument("--compass", default="432,128")
    parser.add_argument("--side", type=int, default=433)
    parser.add_argument("--rotate-pointer", default="548,101")
    args = parser.parse_args()
    left, top = map(int, args.compass.split(","))
    geometry = f"{args.side}x{args.side}+{left}+{top}"
    rotate_pointer = tuple(map(int, args.rotate_pointer.split(",")))
    os.makedirs(args.out, exist_ok=True)
    box = (left, top, args.side, args.side)

    shots = {}
    try:
        with tempfile.TemporaryDirectory(prefix="window-compare-") as workdir, \
                Session(workdir, dpi=args.dpi, wm=None) as session:
            for name, binary in (("reference", args.reference), ("candidate", args.candidate)):
                with open(os.path.join(args.out, f"{name}.log"), "wb") as log:
                    program = Program(session, binary, log)
                    try:
                        dial = program.settled(box)
                        program.click(rotate_pointer)
                        pointer = program.settled(box, unlike=dial)
                    finally:
                        program.close()
                shots[name] = {"dial": dial, "pointer": pointer}
    except Failure as failure:
        print(f"FAILED {failure}", flush=True)
        return 1

    failed = 0
    for mode in ("dial", "pointer"):
        paths = {}
        for name in shots:
            paths[name] = os.path.join(args.out, f"{mode}-{name}.ppm")
            with open(paths[name], "wb") as f:
                f.write(shots[name][mode].ppm())
        count = shots["reference"][mode].differing(shots["candidate"][mode])
        what = f"rotate {mode}, heading 45, {args.dpi} dpi: the compass ({geometry})"
        if count == 0:
            print(f"ok     {what} is the same, pixel for pixel", flush=True)
            continue
        failed += 1
        print(f"FAILED {what}: " + ("sizes differ" if count is None else f"{count} pixels differ"), flush=True)
        subprocess.run(["compare", paths["reference"], paths["candidate"],
                        os.path.join(args.out, f"{mode}-difference.png")], capture_output=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
