#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary in a real X server (Xvfb) under openbox with
a dark palette set as a desktop sets it, through qt6ct's "darker" colour
scheme (its configuration in the run's own folder), and reads the window
from a screenshot: the memo's text and the footer link keep a contrast of
at least 4.5:1 with what is behind them. Then pastes a line of 256 KiB
without a space into the memo, as a person does (xclip, Ctrl+V), and checks
that the heading field answers within 3 s: a generous bound on the window
staying responsive, not a measure of speed (bench/paste measures that).

Needs Debian's python3 with python3-xlib, qt6ct, xclip, xdotool and
ImageMagick's import."""

import argparse
import collections
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support import design  # noqa: E402
from support.checks import check, run_in_scratch, wait_for  # noqa: E402
from support.pixels import grab  # noqa: E402
from support.session import Session, close_window  # noqa: E402

SCHEME = "/usr/share/qt6ct/colors/darker.conf"
WINDOW_COLOUR = (0x22, 0x20, 0x20)  # the scheme's window colour
MEMO = design.RECTS["Memo1"]  # left, top, width, height in the client area
FOOTER = design.RECTS["StaticText1"]
PASTE = 256 * 1024
ANSWER_WITHIN = 3.0


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


def region(session, wid, box):
    """The pixels of a box of the window's client area, from a screenshot."""
    image = grab(session.env, wid, box)
    check(image, f"no screenshot of {box}")
    check((image.width, image.height) == box[2:], f"the screenshot of {box} is {image.width}x{image.height}")
    return image.colours()


def text_contrast(pixels):
    """The background (the commonest colour) and the text colour that stands
    out most from it, with their contrast."""
    background = collections.Counter(pixels).most_common(1)[0][0]
    text = max(set(pixels), key=lambda p: contrast(p, background))
    return background, text, contrast(text, background)


def hexed(rgb):
    return "#%02x%02x%02x" % rgb


def run(args, workdir):
    with Session(workdir, dpi=design.DESIGN_DPI, screen="1280x1024") as session:
        config = os.path.join(session.env["XDG_CONFIG_HOME"], "qt6ct")
        os.makedirs(config)
        with open(os.path.join(config, "qt6ct.conf"), "w") as f:
            f.write(f"[Appearance]\ncolor_scheme_path={SCHEME}\ncustom_palette=true\nstyle=Fusion\n")
        program = session.start_program(args.binary, env=dict(session.env, QT_QPA_PLATFORMTHEME="qt6ct"))
        wid = session.find_window()
        session.xdotool("windowactivate", "--sync", wid)

        # The compass's first paint comes with the window's; the panel's colour
        # shows that the dark palette is the one in use.
        footer = wait_for("the footer painted", lambda: (lambda p: p if len(set(p)) > 2 else None)(
            region(session, wid, FOOTER)))
        background, text, ratio = text_contrast(footer)
        print(f"footer: {hexed(text)} on {hexed(background)}, {ratio:.2f}:1")
        check(background == WINDOW_COLOUR, f"the footer lies on {hexed(background)}, not the scheme's window colour")
        check(ratio >= 4.5, f"the footer's text reads at {ratio:.2f}:1")
        background, text, ratio = text_contrast(region(session, wid, MEMO))
        print(f"memo: {hexed(text)} on {hexed(background)}, {ratio:.2f}:1")
        check(background == (0xFF, 0xFF, 0xDD), f"the memo's background is {hexed(background)}")
        check(ratio >= 4.5, f"the memo's text reads at {ratio:.2f}:1")

        # A long line without a space, pasted at the end of the memo.
        server = session.start(["xclip", "-quiet", "-selection", "clipboard", "-i"], "xclip", stdin=subprocess.PIPE)
        server.stdin.write(b"x" * PASTE)
        server.stdin.close()
        wait_for("the clipboard served", lambda: session.output(
            ["xclip", "-o", "-selection", "clipboard"]).startswith("xxxx"))
        left, top, width, height = MEMO
        session.xdotool("mousemove", "--window", wid, str(left + 100), str(top + 100), "click", "1")
        session.xdotool("key", "ctrl+End", "ctrl+v")
        pasted = time.monotonic()
        # Then to the heading field, whose text Tab selects, and a new heading.
        session.xdotool("key", "Tab", "9", "0")

        def field_reads_90():
            session.xdotool("key", "ctrl+a", "ctrl+c")
            return session.output(["xclip", "-o", "-selection", "clipboard"]) == "90"
        wait_for("the heading field to answer", field_reads_90, timeout=30)
        answered = time.monotonic() - pasted
        print(f"the heading field answered {answered:.2f} s after the paste")
        check(answered < ANSWER_WITHIN, f"the heading field answered only after {answered:.2f} s")

        # The paste reached the memo whole.
        session.xdotool("key", "shift+Tab", "ctrl+a", "ctrl+c")
        memo = wait_for("the memo's text copied", lambda: (lambda t: t if t.endswith("x" * 64) else None)(
            session.output(["xclip", "-o", "-selection", "clipboard"])))
        check(memo.endswith("x" * PASTE), f"the memo holds {memo.count('x' * 1024)} KiB of the paste")
        check(program.poll() is None, "the program ended")
        close_window(session, wid, program)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    return run_in_scratch("compass-palette-", lambda workdir: run(args, workdir))


if __name__ == "__main__":
    sys.exit(main())
