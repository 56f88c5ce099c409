#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary on X displays that are not the usual one:
of 16 bits a pixel, where the compass is drawn as compass-render draws it,
to the colours the display can show; of 8 bits, which the program refuses
in one line before any window is made; one whose server is killed while
the window shows, which ends the program in one line; and one with no
fonts at all, where the program says so in one line and still runs.

    display_e2e.py --binary COMPASS --render COMPASS_RENDER --case 16-bit|8-bit|server-killed|no-fonts"""

import argparse
import os
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.checks import check, poll, run_in_scratch  # noqa: E402
from support.pixels import Image  # noqa: E402
from support.session import Session, close_window  # noqa: E402

# At 96 dpi, with Liberation Sans for Arial, the layout scales by 12/16.
DPI = 96
COMPASS = (324, 96)
SIDE = 325


def lines(session):
    with open(os.path.join(session.workdir, "compass.log"), errors="replace") as f:
        return f.read().splitlines()


def ended(program, timeout=30):
    status = poll(program.poll, lambda status: status is not None, timeout)
    check(status is not None, f"the program still runs {timeout} s on")
    return status


def client_origin(session, wid):
    values = dict(line.strip().partition(":")[::2] for line in session.output(["xwininfo", "-id", wid]).splitlines())
    return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])


def to_565(image):
    """The picture in the bits a 16-bit display keeps of each colour: 5 of
    red, 6 of green, 5 of blue, the rest dropped as Qt drops them."""
    kept = bytearray(image.pixels)
    for i in range(0, len(kept), 3):
        kept[i] &= 0xF8
        kept[i + 1] &= 0xFC
        kept[i + 2] &= 0xF8
    return Image(image.width, image.height, bytes(kept))


def run_16_bit(args, workdir):
    picture = os.path.join(workdir, "compass.png")
    subprocess.run([args.render, "--size", str(SIDE), "--heading", "45", "--type", "dial", "--dpi", str(DPI),
                    "--out", picture], check=True, env=dict(os.environ, XDG_RUNTIME_DIR=workdir))
    converted = subprocess.run(["convert", picture, "-depth", "8", "ppm:-"], capture_output=True, check=True)
    expected = to_565(Image.parse(converted.stdout))
    with Session(workdir, dpi=DPI, depth=16) as session:
        program = session.start_program(args.binary)
        wid = session.find_window()
        x, y = client_origin(session, wid)
        box = (x + COMPASS[0], y + COMPASS[1], SIDE, SIDE)
        shown = poll(lambda: session.screenshot(), lambda image: image is not None and to_565(
            image.crop(*box)) == expected, timeout=10)
        check(shown is not None, "no screenshot")
        differing = to_565(shown.crop(*box)).differing(expected)
        check(differing == 0, f"{differing} of the compass's pixels differ from compass-render's")
        close_window(session, wid, program)
        check(lines(session) == [], f"the program said {lines(session)}")


def run_8_bit(args, workdir):
    with Session(workdir, dpi=DPI, depth=8, wm=None) as session:
        program = session.start_program(args.binary)
        check(ended(program) == 1, f"exit status {program.returncode}, expected 1")
        said = lines(session)
        check(said == [f'Compass: the display "{session.display}" has 8-bit colour; 16 bits or more are needed'],
              f"the program said {said}")


def run_server_killed(args, workdir):
    with Session(workdir, dpi=DPI) as session:
        program = session.start_program(args.binary)
        session.find_window()
        session.server.send_signal(signal.SIGKILL)
        check(ended(program) == 1, f"exit status {program.returncode}, expected 1")
        said = lines(session)
        check(said == [f'Compass: lost the connection to the X display "{session.display}"'], f"the program said {said}")


def run_no_fonts(args, workdir):
    config = os.path.join(workdir, "fonts.conf")
    with open(config, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                f'<fontconfig><cachedir>{workdir}/fontcache</cachedir></fontconfig>\n')
    with Session(workdir, dpi=DPI) as session:
        program = session.start_program(args.binary, env=dict(session.env, FONTCONFIG_FILE=config))
        wid = session.find_window()
        close_window(session, wid, program)
        said = lines(session)
        check(said == ['Compass: no font found for "Arial"; every text shows as empty boxes'], f"the program said {said}")


CASES = {"16-bit": run_16_bit, "8-bit": run_8_bit, "server-killed": run_server_killed, "no-fonts": run_no_fonts}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--case", choices=CASES, required=True)
    args = parser.parse_args()
    return run_in_scratch("compass-display-", lambda workdir: CASES[args.case](args, workdir))


if __name__ == "__main__":
    sys.exit(main())
