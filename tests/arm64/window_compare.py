#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""The real window of two builds of the program, side by side on one X server.

Starts a private Xvfb (it picks a free display number itself), sets Xft.dpi,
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
import shutil
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60.0  # seconds; the candidate may run under an emulator


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=TIMEOUT):
    """Calls probe until it returns something true; returns that."""
    end = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > end:
            raise Failure(f"gave up waiting for {what}")
        time.sleep(0.1)


class Server:
    """Xvfb on a display number of its own choosing, with Xft.dpi set."""

    def __init__(self, workdir, dpi):
        self.processes = []
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
             "-screen", "0", "1280x1024x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()  # written once the server accepts clients
        if not number:
            raise Failure(f"Xvfb gave no display number (exit status {self.xvfb.wait()})")
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("QT_") and k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE")}
        runtime = os.path.join(workdir, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env.update(DISPLAY=f":{number}", HOME=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "config"),
                        XDG_RUNTIME_DIR=runtime)
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, env=self.env, check=True)

    def output(self, command):
        return subprocess.run(command, env=self.env, capture_output=True, timeout=TIMEOUT).stdout

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()


class Program:
    """One run of a program's window, read through screenshots."""

    def __init__(self, server, binary, log):
        self.server = server
        self.process = subprocess.Popen([binary], env=server.env, stdout=log, stderr=subprocess.STDOUT)
        ids = wait_for(f"the window of {binary}", self.find)
        self.window = ids[0]

    def find(self):
        if self.process.poll() is not None:
            raise Failure(f"the program ended early, exit status {self.process.returncode}")
        return self.server.output(["xdotool", "search", "--onlyvisible", "--name",
                                   "^Compass Drawing Demo$"]).decode().split()

    def capture(self, geometry):
        """The window's pixels in geometry (WxH+X+Y of its client area) as a PPM."""
        return self.server.output(["import", "-window", self.window, "-crop", geometry, "+repage",
                                   "-depth", "8", "ppm:-"])

    def settled(self, geometry, unlike=None):
        """A capture of a painted compass that two in a row agree on, and
        that differs from unlike. A window mapped but not yet painted shows
        black; the compass is painted once its pointer's red half shows."""
        previous = [None]

        def probe():
            shot = self.capture(geometry)
            done = shot and shot == previous[0] and shot != unlike and red_pixels(shot) > 50
            previous[0] = shot
            return shot if done else None
        return wait_for("a settled picture", probe)

    def click(self, at):
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(at[0]), str(at[1]), "click", "1"],
                       env=self.server.env, check=True, timeout=TIMEOUT)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def pixels(ppm):
    """The pixel bytes of a binary PPM, after its four header fields."""
    fields, at = 0, 0
    while fields < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        while not ppm[at:at + 1].isspace():
            at += 1
        fields += 1
    return ppm[at + 1:]


def red_pixels(ppm):
    data = pixels(ppm)
    return sum(data[i:i + 3] == b"\xff\x00\x00" for i in range(0, len(data), 3))


def differing(a, b):
    """How many RGB pixels differ between two captures of one size."""
    a, b = pixels(a), pixels(b)
    if len(a) != len(b):
        return None
    return sum(a[i:i + 3] != b[i:i + 3] for i in range(0, len(a), 3))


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

    workdir = tempfile.mkdtemp(prefix="window-compare-")
    server = None
    shots = {}
    try:
        server = Server(workdir, args.dpi)
        for name, binary in (("reference", args.reference), ("candidate", args.candidate)):
            with open(os.path.join(args.out, f"{name}.log"), "wb") as log:
                program = Program(server, binary, log)
                try:
                    dial = program.settled(geometry)
                    program.click(rotate_pointer)
                    pointer = program.settled(geometry, unlike=dial)
                finally:
                    program.close()
            shots[name] = {"dial": dial, "pointer": pointer}
    except Failure as failure:
        print(f"FAILED {failure}", flush=True)
        return 1
    finally:
        if server:
            server.close()
        shutil.rmtree(workdir, ignore_errors=True)

    failed = 0
    for mode in ("dial", "pointer"):
        paths = {}
        for name in shots:
            paths[name] = os.path.join(args.out, f"{mode}-{name}.ppm")
            with open(paths[name], "wb") as f:
                f.write(shots[name][mode])
        count = differing(shots["reference"][mode], shots["candidate"][mode])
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
