#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary as a native Wayland client of sway, a tiling
compositor, headless, and checks each step of one sequence on grim's
screenshots and on what the window sends (WAYLAND_DEBUG):

  floating     the fixed-size window floats when it opens, at its own size
  tiled        tiled (`floating disable`), it takes the tile: the layout as
               at the first showing, centred, on the window's background
               all round, every pixel of the tile painted
  narrow       in a tile narrower than the window (side gaps), the layout
               from the tile's left edge
  floated      floated again, its own size and picture
  scale        the output's scale changed while the window floats and while
               it is tiled (sway sends the output's scale and done alone, no
               configure): the window draws at the new scale, the compass as
               compass-render draws it at that resolution, to the pixel, and
               a tiled window stays tiled
  remade       the window made anew once for each change of scale, and not
               again
  steady       after the last step, no configure taken and no window made
               for 3 s: nothing answers itself in a loop

sway refuses to run as root: the test, run as root, runs it as the user
nobody, with the one capability of reaching files past others' folders
(CAP_DAC_OVERRIDE), so that it can use a runtime folder in the test's own
folder wherever that is. Each run starts and stops its own sway."""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # the support package's byte code stays out of the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.checks import Checklist, check, poll, run_in_scratch, wait_for  # noqa: E402
from support.compass import check_compass, rendered  # noqa: E402
from support.pixels import Image  # noqa: E402

SCREEN = (1600, 1200)
OUTPUT = "HEADLESS-1"
# The window's client area at 96 pixels per inch, which Qt uses on Wayland,
# and the compass in it (left, top, side).
CLIENT = (666, 482)
COMPASS = (324, 96, 325)
# Side gaps that leave a tile narrower than the window.
GAP = 533
NOBODY = 65534
# How long the window is watched after the last step.
STEADY = 3


class Sway:
    def __init__(self, workdir):
        self.workdir = workdir
        self.process = None
        home = os.path.join(workdir, "sway")
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700)
        config = os.path.join(home, "config")
        with open(config, "w") as f:
            f.write(f"output {OUTPUT} resolution {SCREEN[0]}x{SCREEN[1]} scale 1\n"
                    "default_border none\ndefault_floating_border none\nxwayland disable\n")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                                 "QT_SCREEN_SCALE_FACTORS", "XDG_SESSION_TYPE")}
        self.env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=home, WLR_BACKENDS="headless",
                        WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        command = ["sway", "--config", config]
        if os.geteuid() == 0:
            for path in (home, runtime, config):
                os.chown(path, NOBODY, NOBODY)
            command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                       "--inh-caps=+dac_override", "--ambient-caps=+dac_override"] + command
        log = open(os.path.join(workdir, "sway.log"), "w")
        self.process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        try:
            def sockets():
                check(self.process.poll() is None, f"sway ended with status {self.process.returncode}")
                names = os.listdir(runtime)
                ipc = [n for n in names if n.startswith("sway-ipc.")]
                wayland = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
                return ipc and wayland and (ipc[0], wayland[0])
            ipc, wayland = wait_for("sway's sockets", sockets)
            # Its clients (the program, grim, swaymsg) have a runtime
            # folder of their own, which Qt wants its user's, and reach
            # sway's sockets by their paths.
            clients = os.path.join(workdir, "runtime")
            os.makedirs(clients, mode=0o700)
            self.env.update(XDG_RUNTIME_DIR=clients, SWAYSOCK=os.path.join(runtime, ipc),
                            WAYLAND_DISPLAY=os.path.join(runtime, wayland))
            wait_for("sway's output", lambda: self.output() is not None)
        except BaseException:
            self.stop()
            raise

    def msg(self, *command, kind="command"):
        got = subprocess.run(["swaymsg", "--raw", "--type", kind, *command], env=self.env, capture_output=True,
                             text=True, timeout=10)
        check(got.returncode == 0, f"swaymsg {' '.join(command)}: {got.stderr.strip() or got.stdout.strip()}")
        return json.loads(got.stdout)

    def output(self):
        return next((o for o in self.msg(kind="get_outputs") if o["name"] == OUTPUT), None)

    def window(self):
        """The program's window as sway holds it: (floating, client area's
        left, top, width, height in logical pixels), or None."""
        def find(node, floating):
            if node.get("name") == "Compass Drawing Demo" and "window_rect" in node:
                rect, inner = node["rect"], node["window_rect"]
                return floating, rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"]
            for child in node.get("nodes", []):
                found = find(child, floating)
                if found:
                    return found
            for child in node.get("floating_nodes", []):
                found = find(child, True)
                if found:
                    return found
            return None
        return find(self.msg(kind="get_tree"), False)

    def screenshot(self):
        """The output in device pixels."""
        shot = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env, capture_output=True, timeout=30)
        check(shot.returncode == 0, f"grim: {shot.stderr.decode(errors='replace').strip()}")
        return Image.parse(shot.stdout)

    def stop(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def sent(log):
    """The buffer scales the window has set, in the order sent, how many
    xdg_toplevels it has made and how many configures it has taken."""
    with open(log, errors="replace") as f:
        text = f.read()
    return ([int(s) for s in re.findall(r"-> wl_surface@\d+\.set_buffer_scale\((\d+)\)", text)],
            len(re.findall(r"-> xdg_surface@\d+\.get_toplevel\(", text)),
            len(re.findall(r"-> xdg_surface@\d+\.ack_configure\(", text)))


def layout_place(size):
    """Where the layout stands in a client area of that size: centred where
    the area is larger, from its left or top edge where it is smaller."""
    return tuple(max((s - c) // 2, 0) for s, c in zip(size, CLIENT))


def run(args, workdir):
    checks = Checklist()
    verify = checks.verify
    with Sway(workdir) as sway:
        log = os.path.join(workdir, "compass.log")
        program = subprocess.Popen([args.binary], env=dict(sway.env, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client"),
                                   stdin=subprocess.DEVNULL, stdout=open(log, "w"), stderr=subprocess.STDOUT,
                                   start_new_session=True)
        try:
            sequence(sway, program, log, args, workdir, verify)
        finally:
            if program.poll() is None:
                os.killpg(program.pid, signal.SIGTERM)
                program.wait(timeout=10)
    checks.close("under sway")


def sequence(sway, program, log, args, workdir, verify):
    def alive():
        check(program.poll() is None, f"the program ended with status {program.returncode}")

    def window():
        alive()
        return sway.window()

    def shown(scale):
        """The screenshot and the client area in it, in device pixels, once
        the window has drawn at `scale` and sway shows it so."""
        def taken():
            found = window()
            if not found or sent(log)[0][-1:] != [scale]:
                return None
            floating, x, y, w, h = found
            picture = sway.screenshot()
            if scale * (x + w) > picture.width or scale * (y + h) > picture.height:
                return None  # between two layouts
            return floating, picture.crop(scale * x, scale * y, scale * w, scale * h)
        return wait_for(f"the window at scale {scale}", taken)

    def compass_in(picture, scale):
        """Where the compass's box is in a client area's picture."""
        x, y = layout_place((picture.width // scale, picture.height // scale))
        return scale * (x + COMPASS[0]), scale * (y + COMPASS[1])

    def as_at_first(picture, reference, scale=1):
        """The pixels of the layout that differ from the first showing's,
        and those around it that are not the window's background, with the
        text cursor in the same phase (polled)."""
        x, y = (scale * v for v in layout_place((picture.width // scale, picture.height // scale)))
        shown_w, shown_h = min(reference.width, picture.width - x), min(reference.height, picture.height - y)
        wrong = picture.crop(x, y, shown_w, shown_h).differing(reference.crop(0, 0, shown_w, shown_h))
        background = bytes(reference.at(4 * scale, 4 * scale))
        around = 0
        for row in range(picture.height):
            line = picture.pixels[3 * row * picture.width:3 * (row + 1) * picture.width]
            parts = [line[:3 * x], line[3 * (x + shown_w):]] if y <= row < y + shown_h else [line]
            around += sum(part[i:i + 3] != background for part in parts
                          if part != background * (len(part) // 3) for i in range(0, len(part), 3))
        return wrong, around

    # Floating at its own size, as it opens.
    floating, reference = shown(1)
    found = window()
    verify("floating", floating and found[3:] == CLIENT, f"floating {floating}, client area {found[3]} x {found[4]}")
    check_compass(reference, COMPASS[:2], COMPASS[2], "first showing")

    def tiled_as_specified(name, what, tile):
        def step():
            floating, picture = shown(1)
            return floating, (picture.width, picture.height), as_at_first(picture, reference)
        floating, size, (wrong, around) = poll(step, lambda s: not s[0] and s[1] == tile and s[2] == (0, 0))
        verify(name, not floating and size == tile and wrong == 0 and around == 0,
               f"{what}: {'floating' if floating else 'tiled'} {size[0]} x {size[1]}, layout at "
               f"{layout_place(size)}: {wrong} pixels of the layout differ, {around} around it are not the "
               "window's background")

    sway.msg("[title=Compass] floating disable")
    tiled_as_specified("tiled", "alone on the output", SCREEN)
    sway.msg(f"gaps horizontal current set {GAP}")
    tiled_as_specified("narrow", f"between side gaps of {GAP}", (SCREEN[0] - 2 * GAP, SCREEN[1]))
    # Each step once the last one has been taken: sway floats the window at
    # the size of the last picture it has, which may be a tile's.
    sway.msg("gaps horizontal current set 0")
    tiled_as_specified("tiled", "alone again", SCREEN)
    sway.msg("[title=Compass] floating enable")

    def floated():
        floating, picture = shown(1)
        return floating and picture == reference
    verify("floated", poll(floated, bool), f"floated again: {window()[3:]}")

    # The output's scale changed under the floating window, then under the
    # tiled one; each time the compass drawn at the output's pixels.
    changes = 0
    for scale, tile in ((2, False), (1, False), (2, True), (1, True)):
        if tile and window()[0]:
            sway.msg("[title=Compass] floating disable")
            tiled_as_specified("tiled", "before the change of scale", SCREEN)
        sway.msg(f"output {OUTPUT} scale {scale}")
        changes += 1
        side = scale * COMPASS[2]
        expected = rendered(args.render, workdir, side, 96 * scale)

        def drawn():
            floating, picture = shown(scale)
            at = compass_in(picture, scale)
            return floating, picture.crop(*at, side, side).differing(expected), side * side
        floating, differing, pixels = poll(drawn, lambda d: d[1] == 0 and d[0] != tile)
        verify("scale", differing == 0 and floating != tile,
               f"{'tiled' if tile else 'floating'} at scale {scale}: {'tiled' if not floating else 'floating'} "
               f"after the change, {100 * (pixels - differing) / pixels:.1f} % of the compass's pixels as "
               f"compass-render --dpi {96 * scale} --size {side} draws them")
    made = sent(log)[1]
    verify("remade", made == 1 + changes, f"{made} toplevels for {changes} changes of scale")
    last = sent(log)[1:]
    now = poll(lambda: sent(log)[1:], lambda n: n != last, timeout=STEADY)
    verify("steady", now == last, f"{now[0] - last[0]} windows made and {now[1] - last[1]} configures taken "
           f"in the {STEADY} s after the last step")
    alive()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--render", required=True, help="compass-render, for the check scale")
    args = parser.parse_args()
    for program in ("sway", "swaymsg", "grim"):
        if not shutil.which(program):
            parser.error(f"{program} is not installed")
    return run_in_scratch("compass-sway-", lambda workdir: run(args, workdir))


if __name__ == "__main__":
    sys.exit(main())
