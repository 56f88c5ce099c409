#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Runs the real Compass binary on X displays that are not the usual one:
of 16 and of 15 bits a pixel, where the compass is drawn as compass-render
draws it, to the colours the display can show; of 8 bits, which the program
refuses in one line before any window is made; one whose server is killed
while the window shows, which ends the program in one line; one with no
fonts at all, where the program says so in one line and still runs; one
where another client destroys the window, which ends the program as closing
it does. And under settings beyond what a screen can show (`settings`),
each refused in one line or taken to a window that fits, with no runaway;
and on a Wayland display without Qt's Wayland plugin (`no-wayland-plugin`,
as root: the plugins are hidden in a mount namespace of the test's own).

    display_e2e.py --binary COMPASS --render COMPASS_RENDER --case CASE"""

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import sysconfig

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


# The bits of red, green and blue that a display of each depth keeps.
KEPT_BITS = {16: (0xF8, 0xFC, 0xF8), 15: (0xF8, 0xF8, 0xF8)}


def kept(image, depth):
    """The picture in the bits a display of that depth keeps of each colour,
    the rest dropped as Qt drops them."""
    red, green, blue = KEPT_BITS[depth]
    pixels = bytearray(image.pixels)
    for i in range(0, len(pixels), 3):
        pixels[i] &= red
        pixels[i + 1] &= green
        pixels[i + 2] &= blue
    return Image(image.width, image.height, bytes(pixels))


def run_few_bits(args, workdir, depth):
    picture = os.path.join(workdir, "compass.png")
    subprocess.run([args.render, "--size", str(SIDE), "--heading", "45", "--type", "dial", "--dpi", str(DPI),
                    "--out", picture], check=True, env=dict(os.environ, XDG_RUNTIME_DIR=workdir))
    converted = subprocess.run(["convert", picture, "-depth", "8", "ppm:-"], capture_output=True, check=True)
    expected = kept(Image.parse(converted.stdout), depth)
    with Session(workdir, dpi=DPI, depth=depth) as session:
        program = session.start_program(args.binary)
        wid = session.find_window()
        x, y = client_origin(session, wid)
        box = (x + COMPASS[0], y + COMPASS[1], SIDE, SIDE)
        shown = poll(lambda: session.screenshot(), lambda image: image is not None and kept(
            image.crop(*box), depth) == expected, timeout=10)
        check(shown is not None, "no screenshot")
        differing = kept(shown.crop(*box), depth).differing(expected)
        check(differing == 0, f"{differing} of the compass's pixels differ from compass-render's")
        close_window(session, wid, program)
        check(lines(session) == [], f"the program said {lines(session)}")


def run_8_bit(args, workdir):
    with Session(workdir, dpi=DPI, depth=8, wm=None) as session:
        program = session.start_program(args.binary)
        check(ended(program) == 1, f"exit status {program.returncode}, expected 1")
        said = lines(session)
        check(said == [f'Compass: the display "{session.display}" has 8-bit colour; 15 bits or more are needed'],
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


def run_destroyed(args, workdir):
    with Session(workdir, dpi=DPI) as session:
        program = session.start_program(args.binary)
        wid = session.find_window()
        session.xdotool("windowclose", wid)
        check(ended(program) == 0, f"exit status {program.returncode}, expected 0")
        check(lines(session) == [], f"the program said {lines(session)}")


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(next(line for line in f if line.startswith("VmRSS:")).split()[1])


def client_size(session, wid):
    geometry = session.x.create_resource_object("window", int(wid, 0)).get_geometry()
    return geometry.width, geometry.height


# Each row: Xft.dpi, the environment, and either the line the program is
# refused with (status 1, nothing shown) or None for a window that shows, no
# larger than `largest` in the screen's pixels (the 288-dpi layout, 2109 x
# 1527, where the resolution is taken down to 288, the screen where a scale
# factor enlarges it), ended with status 0, with nothing said. openbox draws
# its title bar in Xft.dpi's font: at 10000 dpi the frame alone is larger
# than the screen, and the window keeps the 288-dpi layout.
SETTINGS = [
    ("QT_SCALE_FACTOR=-1", 96, {"QT_SCALE_FACTOR": "-1"},
     'Compass: QT_SCALE_FACTOR "-1" is no scale factor; a number above 0 is needed', None),
    ("QT_SCALE_FACTOR=0", 96, {"QT_SCALE_FACTOR": "0"},
     'Compass: QT_SCALE_FACTOR "0" is no scale factor; a number above 0 is needed', None),
    ("QT_SCALE_FACTOR=100", 96, {"QT_SCALE_FACTOR": "100"},
     "Compass: at the scale factor 100 (QT_SCALE_FACTOR) the screen holds 13 x 10 of the window's pixels, "
     "too few for the window at 48 pixels per inch", None),
    ("QT_SCREEN_SCALE_FACTORS=100", 96, {"QT_SCREEN_SCALE_FACTORS": "100"},
     "Compass: at the scale factor 100 (QT_SCREEN_SCALE_FACTORS) the screen holds 13 x 10 of the window's "
     "pixels, too few for the window at 48 pixels per inch", None),
    ("QT_SCALE_FACTOR=8", 96, {"QT_SCALE_FACTOR": "8"},
     "Compass: at the scale factor 8 (QT_SCALE_FACTOR) the screen holds 160 x 128 of the window's pixels, "
     "too few for the window at 48 pixels per inch", None),
    ("QT_SCALE_FACTOR=0.1", 96, {"QT_SCALE_FACTOR": "0.1"},
     "Compass: at the scale factor 0.1 (QT_SCALE_FACTOR) the window would be drawn at 9.6 pixels per inch; "
     "48 or more are needed", None),
    ("QT_SCALE_FACTOR=1e300", 96, {"QT_SCALE_FACTOR": "1e300"},
     "Compass: at the scale factor 1e+300 (QT_SCALE_FACTOR) the screen holds 0 x 0 of the window's pixels, "
     "too few for the window at 48 pixels per inch", None),
    ("QT_SCALE_FACTOR=1e-300", 96, {"QT_SCALE_FACTOR": "1e-300"},
     "Compass: at the scale factor 1e-300 (QT_SCALE_FACTOR) the window would be drawn at 9.6e-299 pixels per inch; "
     "48 or more are needed", None),
    ("QT_SCALE_FACTOR=3", 96, {"QT_SCALE_FACTOR": "3"}, None, (1280, 1024)),
    ("Xft.dpi 1", 1, {}, None, (333, 241)),
    ("Xft.dpi 10000", 10000, {}, None, (2109, 1527)),
    ("QT_FONT_DPI=10000", 96, {"QT_FONT_DPI": "10000"}, None, (1280, 1024)),
]


def run_settings(args, workdir):
    failures = []
    for name, dpi, env, refusal, largest in SETTINGS:
        folder = os.path.join(workdir, name.replace(" ", "_").replace("=", "-"))
        os.makedirs(folder)
        with Session(folder, dpi=dpi) as session:
            program = session.start_program(args.binary, env=dict(session.env, **env))
            if refusal is not None:
                status = ended(program)
                if (status, lines(session)) != (1, [refusal]):
                    failures.append(f"{name}: status {status}, said {lines(session)}")
                continue
            wid = session.find_window()
            width, height = client_size(session, wid)
            resident = resident_kib(program.pid)
            # Ended by destroying the window, which needs nothing of the
            # window manager: openbox at 10000 dpi takes no close request.
            session.xdotool("windowclose", wid)
            status = ended(program)
            if status != 0:
                failures.append(f"{name}: status {status} once the window was destroyed")
            if width > largest[0] or height > largest[1] or width < 300 or height < 200:
                failures.append(f"{name}: a window of {width} x {height}")
            if resident > 200 * 1024:
                failures.append(f"{name}: {resident} KiB resident")
            if lines(session):
                failures.append(f"{name}: said {lines(session)}")
    check(not failures, "; ".join(failures))


def run_quiet_without_runtime_folder(args, workdir):
    """XDG_RUNTIME_DIR unset, as under cron, sudo or in a container: the
    start says nothing, and makes no folder in the temporary folder (Qt's
    /tmp/runtime-USER, here TMPDIR's) nor leaves one in the cache."""
    scratch = os.path.join(workdir, "tmp")
    os.makedirs(scratch)
    with Session(workdir, dpi=DPI) as session:
        # A cache folder that is there, and one that is not yet.
        for cache, made in (("cache", True), ("new-cache", False)):
            env = {k: v for k, v in session.env.items() if k != "XDG_RUNTIME_DIR"}
            env.update(TMPDIR=scratch, XDG_CACHE_HOME=os.path.join(workdir, cache))
            if made:
                os.makedirs(env["XDG_CACHE_HOME"])
            program = session.start_program(args.binary, env=env)
            wid = session.find_window()
            close_window(session, wid, program)
            check(lines(session) == [], f"with the {cache} folder the program said {lines(session)}")
            check(os.listdir(scratch) == [], f"left in the temporary folder: {os.listdir(scratch)}")
            left = os.listdir(env["XDG_CACHE_HOME"])
            check(left == [], f"left in the {cache} folder: {left}")


# Debian's folder of Qt's platform plugins.
PLATFORMS = f"/usr/lib/{sysconfig.get_config_var('MULTIARCH')}/qt6/plugins/platforms"


def run_no_wayland_plugin(args, workdir):
    """A Wayland display that Qt has no plugin for: the plugins' folder is
    shown to the program with X11's and offscreen's alone, as on a machine
    without qt6-wayland. With an X display the window opens there, said in
    one line; without one the program says so in one line and exits 1."""
    if os.geteuid() != 0 or subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                                           capture_output=True).returncode != 0:
        print("SKIP: hiding Qt's plugins takes a mount namespace of the test's own, which needs root")
        return
    plugins = os.path.join(workdir, "platforms")
    os.makedirs(plugins)
    for plugin in ("libqxcb.so", "libqoffscreen.so"):
        shutil.copy(os.path.join(PLATFORMS, plugin), plugins)
    hidden = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
              'mount --bind "$0" "$1" && exec "$2"', plugins, PLATFORMS, args.binary]
    with Session(workdir, dpi=DPI) as session:
        compositor = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        compositor.bind(os.path.join(session.env["XDG_RUNTIME_DIR"], "wayland-test"))
        compositor.listen(4)
        wayland = dict(session.env, WAYLAND_DISPLAY="wayland-test")
        note = ("Compass: Qt's Wayland plugin is not installed for the Wayland display \"wayland-test\" "
                "(install qt6-wayland)")
        program = session.start(hidden, "compass", env=wayland)
        wid = session.find_window()
        close_window(session, wid, program)
        check(lines(session) == [f'{note}; the window opens on the X display "{session.display}"'],
              f"with an X display, the program said {lines(session)}")
        program = session.start(hidden, "compass", env={k: v for k, v in wayland.items() if k != "DISPLAY"})
        check(ended(program) == 1, f"exit status {program.returncode}, expected 1")
        check(lines(session) == [f"{note}; cannot open X display (DISPLAY not set)"],
              f"without an X display, the program said {lines(session)}")
        compositor.close()


CASES = {"16-bit": lambda args, workdir: run_few_bits(args, workdir, 16),
         "15-bit": lambda args, workdir: run_few_bits(args, workdir, 15),
         "8-bit": run_8_bit, "server-killed": run_server_killed, "no-fonts": run_no_fonts,
         "destroyed": run_destroyed, "settings": run_settings, "no-runtime-folder": run_quiet_without_runtime_folder,
         "no-wayland-plugin": run_no_wayland_plugin}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--case", choices=CASES, required=True)
    args = parser.parse_args()
    return run_in_scratch("compass-display-", lambda workdir: CASES[args.case](args, workdir))


if __name__ == "__main__":
    sys.exit(main())
