# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Facts of the program's design that the tests check against, read from
the one place in the source that states each: the compass's colours from
the paint pass's header, the window's design size from its stored layout."""

import os
import re
import xml.etree.ElementTree as ElementTree

SOURCE = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))


def _read(path):
    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
        return f.read()


def _colours():
    """The compass's named colours as (r, g, b): `FaceColor` is "face"."""
    named = {name: int(value, 16) for name, value in
             re.findall(r"inline constexpr TColor (cl\w+) = 0x([0-9A-Fa-f]{6});", _read("src/render/Types.h"))}
    colours = {}
    for name, value in re.findall(r"inline constexpr TColor (\w+)Color = (cl\w+);", _read("src/render/CompassPaint.h")):
        bgr = named[value]
        colours[name.lower()] = (bgr & 0xFF, bgr >> 8 & 0xFF, bgr >> 16)
    return colours


def _design():
    """The window's client size in its stored layout, and the resolution it
    is stored at."""
    top = ElementTree.fromstring(_read("src/app/U_Compass.ui")).find("widget")
    rect = top.find("property[@name='geometry']/rect")
    dpi = top.find("property[@name='PixelsPerInch']/number")
    return (int(rect.findtext("width")), int(rect.findtext("height"))), int(dpi.text)


COLOURS = _colours()
FACE, OUTLINE, DIAL, POINTER, TAIL = (COLOURS[k] for k in ("face", "outline", "dial", "pointer", "tail"))
DESIGN_SIZE, DESIGN_DPI = _design()
