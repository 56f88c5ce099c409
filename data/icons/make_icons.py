#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Draws the program's icon, a small compass: a gray face with a black
border, a white ring with four ticks, and a pointer of a red and a black
triangle, on a grid of 32 units. Writes compass.svg and, beside this script,
compass-N.png for each size N in SIZES: the 32-pixel one in the 16 colours of
the classic palette, the others in full colour, each pixel the mean of 4 x 4
samples. Its colours are the compass's own, read from the source as the
tests read them (tests/support/design.py). Standard library only; run it
again after changing a shape or a colour."""

import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from support.design import DIAL, FACE, OUTLINE, POINTER, TAIL  # noqa: E402

SIZE = 32
SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
BORDER = 2.0
RING_RADIUS, RING_WIDTH = 11.5, 1.5
TICKS = [((16, 2.5), (16, 5.5)), ((29.5, 16), (26.5, 16)), ((16, 29.5), (16, 26.5)), ((2.5, 16), (5.5, 16))]
TICK_WIDTH = 1.5
POINTER_TRIANGLE = [(16, 5), (19.5, 16), (12.5, 16)]
TAIL_TRIANGLE = [(16, 27), (19.5, 16), (12.5, 16)]

# The 16 colours of the classic palette.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def hex_colour(rgb):
    """#rgb where each channel's two digits are the same, else #rrggbb."""
    digits = "".join(f"{c:02x}" for c in rgb)
    return "#" + (digits[::2] if all(digits[i] == digits[i + 1] for i in range(0, 6, 2)) else digits)


def svg():
    def points(triangle):
        return " ".join(f"{x:g},{y:g}" for x, y in triangle)

    ticks = "\n".join(
        f'  <line x1="{a[0]:g}" y1="{a[1]:g}" x2="{b[0]:g}" y2="{b[1]:g}" stroke="{hex_colour(DIAL)}" stroke-width="{TICK_WIDTH:g}"/>'
        for a, b in TICKS)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<!-- SPDX-FileCopyrightText: The Compass developers -->
<!-- SPDX-License-Identifier: MIT -->
<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">
  <rect x="{BORDER / 2:g}" y="{BORDER / 2:g}" width="{SIZE - BORDER:g}" height="{SIZE - BORDER:g}" fill="{hex_colour(FACE)}" stroke="{hex_colour(OUTLINE)}" stroke-width="{BORDER:g}"/>
  <circle cx="16" cy="16" r="{RING_RADIUS:g}" fill="none" stroke="{hex_colour(DIAL)}" stroke-width="{RING_WIDTH:g}"/>
{ticks}
  <polygon points="{points(POINTER_TRIANGLE)}" fill="{hex_colour(POINTER)}"/>
  <polygon points="{points(TAIL_TRIANGLE)}" fill="{hex_colour(TAIL)}"/>
</svg>
"""


def inside(triangle, x, y):
    (ax, ay), (bx, by), (cx, cy) = triangle
    d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
    d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
    d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def near_segment(a, b, x, y, half_width):
    (ax, ay), (bx, by) = a, b
    t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
    return math.hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay))) <= half_width


def colour_at(x, y):
    if x < BORDER or y < BORDER or x > SIZE - BORDER or y > SIZE - BORDER:
        return OUTLINE
    if inside(POINTER_TRIANGLE, x, y):
        return POINTER
    if inside(TAIL_TRIANGLE, x, y):
        return TAIL
    if abs(math.hypot(x - 16, y - 16) - RING_RADIUS) <= RING_WIDTH / 2:
        return DIAL
    if any(near_segment(a, b, x, y, TICK_WIDTH / 2) for a, b in TICKS):
        return DIAL
    return FACE


def nearest(colour):
    return min(range(16), key=lambda i: sum((p - c) ** 2 for p, c in zip(PALETTE[i], colour)))


def sampled(size, samples=4):
    """Rows of mean colours of a size x size picture of the design."""
    scale = SIZE / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) * scale, (py + (sy + 0.5) / samples) * scale)
                    total = [t + v for t, v in zip(total, c)]
            row.append([t / samples ** 2 for t in total])
        rows.append(row)
    return rows


def png(size, colour_type, bit_depth, raw, palette=None):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, bit_depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + (chunk(b"PLTE", b"".join(bytes(c) for c in palette)) if palette else b"")
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def indexed_png(rows):
    """16 colours, 4 bits a pixel: each pixel its nearest palette colour."""
    indices = [[nearest(c) for c in row] for row in rows]
    raw = b"".join(b"\0" + bytes(row[i] << 4 | row[i + 1] for i in range(0, len(row), 2)) for row in indices)
    return png(len(rows), 3, 4, raw, PALETTE)


def rgb_png(rows):
    raw = b"".join(b"\0" + bytes(min(255, int(v + 0.5)) for c in row for v in c) for row in rows)
    return png(len(rows), 2, 8, raw)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "compass.svg"), "w", encoding="ascii") as f:
        f.write(svg())
    for size in SIZES:
        rows = sampled(size)
        with open(os.path.join(here, f"compass-{size}.png"), "wb") as f:
            f.write(indexed_png(rows) if size == SIZE else rgb_png(rows))


if __name__ == "__main__":
    main()
