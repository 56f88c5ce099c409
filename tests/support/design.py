# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Facts of the program's design that the tests check against, read from
the one place in the source that states each: the compass's colours from
the paint pass's header, the window's design size and its controls' places
from its stored layout."""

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


def _rect(widget):
    rect = widget.find("property[@name='geometry']/rect")
    return tuple(int(rect.findtext(k)) for k in ("x", "y", "width", "height"))


def _design():
    """The window's client size in its stored layout, the resolution it is
    stored at, and each control's (left, top, width, height) in the client
    area, its parents' places added."""
    top = ElementTree.fromstring(_read("src/app/U_Compass.ui")).find("widget")
    dpi = top.find("property[@name='PixelsPerInch']/number")
    rects = {}

    def walk(parent, left, top):
        for child in parent.findall("widget"):
            x, y, width, height = _rect(child)
            rects[child.get("name")] = (left + x, top + y, width, height)
            walk(child, left + x, top + y)

    walk(top, 0, 0)
    return _rect(top)[2:], int(dpi.text), rects


COLOURS = _colours()
FACE, OUTLINE, DIAL, POINTER, TAIL = (COLOURS[k] for k in ("face", "outline", "dial", "pointer", "tail"))
DESIGN_SIZE, DESIGN_DPI, RECTS = _design()
