"""Pictures: screenshots read as RGB pixels, the desktop picture the tests put
on the root window, and the colours both are made of."""

from __future__ import annotations

import array
import os
import pathlib
import subprocess
from dataclasses import dataclass

from .processes import HarnessError

BLACK = 0x000000
# The desktop picture: flat cells, no black (black belongs to the saver).
# The pure colours are exact in 5-6-5 and static colours of the system
# palette, so every depth shows them unchanged. The brown has an odd 6-bit
# green that a 5-5-5 stage on the way would lose; a palette display would
# change it to its nearest palette colour, so it is left out there.
PURE_COLOURS = (0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF)
BROWN = 0x804400
# host.exe fills its box with this colour (not on the desktop).
HOST_COLOUR = 0x204080


def desktop_colours_for(depth):
    return PURE_COLOURS if depth == 8 else PURE_COLOURS + (BROWN,)


@dataclass
class Image:
    """A screenshot as 8-bit RGB rows."""

    width: int
    height: int
    rgb: bytes
    path: pathlib.Path

    @classmethod
    def load(cls, path):
        size = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True, capture_output=True,
                              text=True, timeout=30).stdout.split()
        width, height = int(size[0]), int(size[1])
        rgb = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], check=True, capture_output=True,
                             timeout=60).stdout
        if len(rgb) != width * height * 3:
            raise HarnessError(f"{path}: {len(rgb)} bytes of pixels for {width}x{height}")
        return cls(width, height, rgb, pathlib.Path(path))

    def pixels(self, x=0, y=0, width=None, height=None):
        """The pixels of a rectangle as 0xRRGGBB values, row by row."""
        width = self.width - x if width is None else width
        height = self.height - y if height is None else height
        out = array.array("I")
        for row in range(y, y + height):
            start = (row * self.width + x) * 3
            chunk = self.rgb[start:start + width * 3]
            # Bytes B, G, R, 0 make a little-endian 32-bit word 0xRRGGBB.
            words = bytearray(width * 4)
            words[0::4] = chunk[2::3]
            words[1::4] = chunk[1::3]
            words[2::4] = chunk[0::3]
            out.frombytes(bytes(words))
        return out

    def colours(self, x=0, y=0, width=None, height=None):
        return set(self.pixels(x, y, width, height))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return (self.rgb[i] << 16) | (self.rgb[i + 1] << 8) | self.rgb[i + 2]

    def crop(self, x, y, width, height):
        """The pixels of a rectangle as an image of its own (same path)."""
        stride = self.width * 3
        rows = (self.rgb[row * stride + x * 3:row * stride + (x + width) * 3] for row in range(y, y + height))
        return Image(width, height, b"".join(rows), self.path)

    def non_black_box(self):
        """(x, y, width, height) of the smallest rectangle holding every
        non-black pixel, or None when the picture is black."""
        stride = self.width * 3
        left, right, top, bottom = self.width, -1, None, None
        for row in range(self.height):
            line = self.rgb[row * stride:(row + 1) * stride]
            lead = stride - len(line.lstrip(b"\0"))
            if lead == stride:
                continue
            trail = stride - len(line.rstrip(b"\0"))
            top = row if top is None else top
            bottom = row
            left = min(left, lead // 3)
            right = max(right, self.width - 1 - trail // 3)
        if top is None:
            return None
        return left, top, right - left + 1, bottom - top + 1


def make_desktop_picture(path, width, height, colours):
    """A grid of flat cells, 8 rows by 4 columns, the colours shifted by two
    per row. Cell edges fall on the saver's averaging blocks at 1024x768
    (rows in threes, columns in twos), so averaging mixes no colours there."""
    rows, cols = 8, 4
    cell_h, cell_w = height // rows, width // cols
    args = ["convert"]
    for r in range(rows):
        args.append("(")
        for c in range(cols):
            colour = colours[(r * 2 + c) % len(colours)]
            w = cell_w if c < cols - 1 else width - cell_w * (cols - 1)
            h = cell_h if r < rows - 1 else height - cell_h * (rows - 1)
            args += ["-size", f"{w}x{h}", f"xc:#{colour:06X}"]
        args += ["+append", ")"]
    # Written under a name of this process's own and then moved into place:
    # runs side by side may make the same picture at once.
    part = path.with_name(f".{os.getpid()}.{path.name}")
    args += ["-append", "+repage", "-depth", "8", f"png24:{part}"]
    subprocess.run(args, check=True, timeout=60)
    os.replace(part, path)
