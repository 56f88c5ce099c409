# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""The compass as a screenshot shows it."""

import math
import os
import subprocess

from support.checks import check
from support.design import DIAL, FACE, OUTLINE, POINTER, TAIL
from support.pixels import Image


def check_compass(image, origin, side, label):
    """The compass at heading 45 in rotate-dial mode, drawn on a box of
    `side` pixels whose top-left corner is at `origin` in the picture."""
    x0, y0 = origin
    s = side - 1
    panel = image.at(x0 - 3, y0 + side // 2)
    check(panel != OUTLINE and panel != FACE, f"{label}: no panel left of the compass at {x0 - 3}")
    for corner in ((x0, y0), (x0 + s, y0), (x0, y0 + s), (x0 + s, y0 + s)):
        check(image.at(*corner) == OUTLINE, f"{label}: no border at {corner}, found {image.at(*corner)}")
    check(image.at(x0 + side + 2, y0 + side // 2) == panel, f"{label}: the compass is wider than {side}")
    check(image.at(x0 + side // 2, y0 + side + 2) == panel, f"{label}: the compass is taller than {side}")
    check(image.at(x0 + 12, y0 + 12) == FACE, f"{label}: no face inside the border")

    c = side // 2
    r = c - 30
    cx, cy = x0 + c, y0 + c
    for dx, dy in ((-r, 0), (r, 0), (0, r)):
        check(image.any_in(cx + dx - 2, cy + dy - 2, cx + dx + 2, cy + dy + 2, DIAL),
              f"{label}: no ring at {(cx + dx, cy + dy)}")
    # The pointer's tip points straight up, its tail straight down.
    for f in (0.3, 0.5, 0.7):
        check(image.at(cx, int(cy - f * r)) == POINTER, f"{label}: pointer not straight up at {f} of the radius")
        check(image.at(cx, int(cy + f * r)) == TAIL, f"{label}: tail not straight down at {f} of the radius")
    for dx in (-12, 12):
        check(image.at(cx + dx, int(cy - 0.6 * r)) != POINTER, f"{label}: the pointer leans")
    # The dial is turned by 45 degrees: the N sits up and to the left, and
    # nothing is written where an unturned N would be.
    b = 0.8 * r
    nx, ny = int(cx - b * math.sin(math.pi / 4)), int(cy - b * math.cos(math.pi / 4))
    check(image.any_light_in(nx - 12, ny - 12, nx + 12, ny + 12), f"{label}: no turned N near {(nx, ny)}")
    top = int(cy - b - 8)
    check(not image.any_light_in(cx - 5, top - 6, cx + 5, top + 6), f"{label}: a label stands at the top")


def rendered(render, workdir, side, dpi):
    """compass-render's picture of the compass the window starts with
    (heading 45, rotate dial) on a box of `side` pixels at `dpi`."""
    picture = os.path.join(workdir, f"rendered-{side}-{dpi}.png")
    subprocess.run([render, "--size", str(side), "--heading", "45", "--type", "dial", "--dpi", str(dpi),
                    "--out", picture], check=True, env=dict(os.environ, XDG_RUNTIME_DIR=workdir))
    converted = subprocess.run(["convert", picture, "-depth", "8", "ppm:-"], capture_output=True, check=True)
    return Image.parse(converted.stdout)
