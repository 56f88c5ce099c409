# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
"""Screenshots and their pixels: pictures as 8-bit binary PPM (P6), as
ImageMagick's import and convert write them with -depth 8."""

import subprocess

from support.checks import Failure, check

BLACK, WHITE, GRAY, RED = (0, 0, 0), (255, 255, 255), (128, 128, 128), (255, 0, 0)


class Image:
    """An RGB picture: width, height and three bytes a pixel, row by row."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    @classmethod
    def parse(cls, data):
        """The picture in a binary PPM's bytes."""
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.find(b"\n", pos)
                check(pos >= 0, "the picture ends in its header")
                continue
            end = pos
            while end < len(data) and not data[end:end + 1].isspace():
                end += 1
            check(end > pos, "the picture ends in its header")
            fields.append(data[pos:end])
            pos = end
        check(fields[0] == b"P6" and fields[3] == b"255", "the picture is not an 8-bit binary PPM")
        width, height = int(fields[1]), int(fields[2])
        pixels = data[pos + 1:pos + 1 + 3 * width * height]
        check(len(pixels) == 3 * width * height, f"the {width} x {height} picture is cut short")
        return cls(width, height, pixels)

    @classmethod
    def read(cls, path):
        with open(path, "rb") as f:
            return cls.parse(f.read())

    def ppm(self):
        """The picture as a binary PPM's bytes."""
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.pixels

    def __eq__(self, other):
        return isinstance(other, Image) and (self.width, self.height, self.pixels) == (
            other.width, other.height, other.pixels)

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def colours(self):
        """Every pixel's colour, row by row."""
        p = self.pixels
        return [tuple(p[i:i + 3]) for i in range(0, len(p), 3)]

    def count(self, colour):
        """How many pixels have exactly that colour."""
        return self.colours().count(tuple(colour))

    def differing(self, other):
        """How many pixels differ from those of a picture of the same size,
        or None where the sizes differ."""
        if (self.width, self.height) != (other.width, other.height):
            return None
        a, b = self.pixels, other.pixels
        return sum(a[i:i + 3] != b[i:i + 3] for i in range(0, len(a), 3))

    def any_in(self, x0, y0, x1, y1, colour):
        return any(self.at(x, y) == colour for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))

    def any_light_in(self, x0, y0, x1, y1):
        """Whether white text shows there: its smoothed glyphs reach pure
        white only where the filtering happens to land on whole pixels."""
        return any(min(self.at(x, y)) >= 0xC0 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))

    def crop(self, x, y, width, height):
        """The part of the picture at x, y of that size, which must lie inside it."""
        check(0 <= x and x + width <= self.width and 0 <= y and y + height <= self.height,
              f"{width} x {height} at {x}, {y} is not inside the {self.width} x {self.height} picture")
        return Image(width, height, b"".join(self.pixels[3 * (row * self.width + x):3 * (row * self.width + x + width)]
                                             for row in range(y, y + height)))


def grab(env, window="root", box=None, timeout=30):
    """The pixels of an X window (its id as xdotool gives it, or "root"
    for the whole screen) as the server shows them, or of the part of it
    in box (left, top, width, height); None where the window cannot be
    read (not mapped yet, or gone)."""
    crop = ["-crop", "{2}x{3}+{0}+{1}".format(*box), "+repage"] if box else []
    taken = subprocess.run(["import", "-window", str(window), *crop, "-depth", "8", "ppm:-"], env=env,
                           capture_output=True, timeout=timeout)
    if taken.returncode != 0 or not taken.stdout:
        return None
    try:
        return Image.parse(taken.stdout)
    except Failure:
        return None
