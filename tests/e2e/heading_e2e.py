#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""The heading field and the compass type in the real window under Xvfb.

Types, pastes and steps the heading and switches the compass type the way a
person does (xdotool, xclip), reads the field's text back through the
clipboard, and checks on screenshots that the compass follows: the pointer
turned to the heading in rotate-pointer mode, the dial turned in rotate-dial
mode.

usage: heading_e2e.py COMPASS_BINARY
"""

import math
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support import design  # noqa: E402
from support.checks import PATIENCE, Checklist, Failure, poll, run_in_scratch  # noqa: E402
from support.pixels import grab  # noqa: E402
from support.session import Session, close_window  # noqa: E402

# Where the window's stored layout puts the controls, in client pixels at 120
# pixels per inch.
CLIENT = design.DESIGN_SIZE
FIELD_TEXT = (695, 97)
UP_ARROW = (736, 89)
DOWN_ARROW = (736, 105)
ROTATE_DIAL = (548, 80)
ROTATE_POINTER = (548, 101)
COMPASS = (432, 128, 433)  # left, top, side once squared


class Window:
    def __init__(self, session, binary):
        self.session = session
        self.app = session.start_program(binary)
        self.id = session.find_window()
        self.xdo("windowactivate", "--sync", self.id)
        self.xdo("windowfocus", "--sync", self.id)

    def xdo(self, *args):
        if self.app.poll() is not None:
            raise Failure(f"the program ended early, exit code {self.app.returncode}")
        self.session.xdotool(*args)

    def output(self, args):
        return subprocess.run(args, env=self.session.env, capture_output=True, timeout=PATIENCE).stdout

    def click(self, at):
        self.xdo("mousemove", "--window", self.id, str(at[0]), str(at[1]), "click", "1")

    def key(self, *keys):
        self.xdo("key", "--clearmodifiers", "--delay", "40", *keys)

    def type(self, text):
        self.xdo("type", "--delay", "40", text)

    def size(self):
        info = self.output(["xwininfo", "-id", self.id]).decode()
        values = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return int(values["Width"]), int(values["Height"])

    def field_text(self):
        """The field's whole text, as select-all and copy hand it to the clipboard."""
        self.key("ctrl+a", "ctrl+c")
        return self.output(["xclip", "-o", "-selection", "clipboard"]).decode()

    def wait_for_text(self, expected):
        return poll(self.field_text, lambda text: text == expected)

    def paste(self, text):
        # xclip serves the clipboard from the foreground until the window takes it back.
        server = self.session.start(["xclip", "-quiet", "-selection", "clipboard", "-i"], "xclip",
                                    stdin=subprocess.PIPE)
        server.stdin.write(text.encode())
        server.stdin.close()
        poll(lambda: self.output(["xclip", "-o", "-selection", "clipboard"]).decode(), lambda t: t == text)
        self.key("ctrl+a", "ctrl+v")

    def compass(self):
        """The pointer's angle and the dial's labels, read off a screenshot:
        (clockwise degrees from up or None, light pixels of the label band per degree)."""
        left, top, side = COMPASS
        image = grab(self.session.env, self.id, (left, top, side, side), timeout=PATIENCE)
        profile = [0] * 360
        if image is None or (image.width, image.height) != (side, side):
            return None, profile
        pixels = image.pixels
        centre = complex(side // 2, side // 2)
        radius = side / 2
        red = 0j
        red_count = 0
        for y in range(side):
            row = pixels[3 * y * side:3 * (y + 1) * side]
            for x in range(side):
                r, g, b = row[3 * x:3 * x + 3]
                if r == g == b == 128:
                    continue
                offset = complex(x, y) - centre
                if r > 200 and g < 60 and b < 60:
                    red += offset
                    red_count += 1
                elif r > 200 and g > 200 and b > 200 and 0.45 < abs(offset) / radius < 0.76:
                    # The twelve labels sit in this band, inside the ticks.
                    profile[int(math.degrees(Clockwise(offset)) % 360)] += 1
        pointer = math.degrees(Clockwise(red)) % 360 if red_count > 50 else None
        return pointer, profile


def Turn(profile, reference):
    """How far the dial of `profile` is turned anticlockwise from that of
    `reference`, in whole degrees: the shift that lines up their labels best.
    The labels differ in width (letters, two and three digits), so only the
    true shift lines up all twelve; other multiples of 30 degrees leave about
    twice the difference."""
    def difference(shift):
        return sum(abs(profile[a] - reference[(a + shift) % 360]) for a in range(360))
    return min(range(360), key=difference)


def Clockwise(offset):
    """Screen angle in radians, 0 straight up, growing clockwise."""
    return math.atan2(offset.real, -offset.imag)


def Apart(a, b, period=360.0):
    """Signed difference a - b on a circle of the given period."""
    return (a - b + period / 2) % period - period / 2


def run(binary, workdir):
    checks = Checklist()
    verify = checks.verify
    with Session(workdir, dpi=design.DESIGN_DPI, screen="1280x1024") as session:
        window = Window(session, binary)
        verify("layout", window.size() == CLIENT, f"client area {window.size()} as stored, {CLIENT}")
        window.click(FIELD_TEXT)
        verify("field", window.wait_for_text("45") == "45", "the field starts at 45")
        pointer, at45 = poll(window.compass, lambda c: c[0] is not None)
        verify("dial", pointer is not None and abs(Apart(pointer, 0)) < 2, f"rotate dial, 45: pointer up ({pointer})")

        def expect(text, what):
            seen = window.wait_for_text(text)
            verify("field", seen == text, f"{what}: the field shows {text!r} ({seen!r})")

        window.key("ctrl+a", "BackSpace")
        expect("0", "everything deleted")
        # At 0 the dial stands as in rotate-pointer mode: N at the top.
        _, unturned = poll(window.compass, lambda c: Turn(c[1], at45) == 315)
        verify("dial", Turn(at45, unturned) == 45, f"rotate dial, 45: dial turned by {Turn(at45, unturned)} for 45")

        def close(a, b):
            return abs(Apart(a, b)) <= 2

        def dial_turned(heading, what):
            pointer, profile = poll(window.compass, lambda c: c[0] is not None and close(c[0], 0)
                                    and close(Turn(c[1], unturned), heading))
            turn = Turn(profile, unturned)
            verify("dial", pointer is not None and close(pointer, 0) and close(turn, heading),
                   f"{what}: pointer up ({pointer}), dial turned by {turn} for {heading}")

        def pointer_turned(heading, what):
            pointer, profile = poll(window.compass, lambda c: c[0] is not None and close(c[0], heading)
                                    and close(Turn(c[1], unturned), 0))
            turn = Turn(profile, unturned)
            verify("pointer", pointer is not None and close(pointer, heading) and close(turn, 0),
                   f"{what}: pointer at {pointer} for {heading}, dial turned by {turn}")

        window.type("361")
        expect("1", "typed 361")
        dial_turned(1, "typed 361")

        window.key("End")
        window.type("a x")
        expect("1", "letters and a blank typed after it are refused")

        window.paste("-1")
        expect("359", "pasted -1")
        dial_turned(359, "pasted -1")

        window.paste("abc")
        expect("0", "pasted abc")

        window.paste("5000")
        expect("360", "pasted 5000")

        window.paste("+5")
        expect("+5", "pasted +5 stays as pasted")
        dial_turned(5, "pasted +5")
        window.key("BackSpace", "BackSpace")
        expect("0", "deleted to nothing")

        for keys, text in (("Down", "359"), ("Up", "360"), ("Up", "1"), ("Down", "0")):
            window.key(keys)
            expect(text, f"arrow key {keys}")
        dial_turned(0, "arrow keys")

        for arrow, text in ((DOWN_ARROW, "359"), (DOWN_ARROW, "358"), (UP_ARROW, "359"), (UP_ARROW, "360"),
                            (UP_ARROW, "1")):
            window.click(arrow)
            expect(text, f"arrow button {'up' if arrow == UP_ARROW else 'down'}")
        dial_turned(1, "arrow buttons")

        window.click(ROTATE_POINTER)
        pointer_turned(1, "rotate pointer at 1")
        window.click(FIELD_TEXT)
        window.key("ctrl+a")
        window.type("90")
        expect("90", "typed 90")
        pointer_turned(90, "rotate pointer, typed 90")
        window.paste("200")
        expect("200", "pasted 200")
        pointer_turned(200, "rotate pointer, pasted 200")

        window.click(ROTATE_DIAL)
        dial_turned(200, "rotate dial again at 200")
        window.click(ROTATE_DIAL)
        dial_turned(200, "rotate dial clicked while selected")
        verify("running", window.app.poll() is None, "the program still runs")
        close_window(session, window.id, window.app, keyboard=True)
    checks.close("in the heading field and the compass type")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    return run_in_scratch("compass-heading-", lambda workdir: run(sys.argv[1], workdir))


if __name__ == "__main__":
    sys.exit(main())
