"""The harness of rollimar's native tests: private Xvfb displays, a desktop
picture of flat colour tiles on the root, windows made by the test, the
program started with --verbose (its first line on standard error names the
window it draws on), and the pixels read back from the server."""

from __future__ import annotations

import os
import pathlib
import signal
import subprocess
import sys
import time
from dataclasses import dataclass

from Xlib import X, Xatom

# testkit sits beside the suites, in tests/; bench/measure_x11 imports this
# module from outside pytest.
_TESTS = str(pathlib.Path(__file__).resolve().parents[1])
if _TESTS not in sys.path:
    sys.path.insert(0, _TESTS)

from testkit import PrivateServer, poll, read_line, wait_for  # noqa: E402,F401 (the suite's names for them)
from testkit import to_565 as rgb565  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("ROLLIMAR_X11_BUILD", ROOT / "build" / "x11"))
PROGRAM = BUILD / "src" / "x11" / "rollimar"
SHOTS_DIR = ROOT / "build" / "x11-shots"

# The desktop's tiles: pure colours, exact in 5-6-5, none of them black
# (black belongs to the saver's border and surroundings).
PURE_COLOURS = (0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF)
# How long a test waits for rollimar to draw, or for its picture to change:
# room for the sanitizer build on a loaded machine. A wait ends as soon as
# what it waits for is there, so a run that passes is not slowed by it.
DRAW_TIMEOUT = 20


class Xvfb(PrivateServer):
    """A private X server; -noreset keeps the root's picture when the last
    other client goes."""

    def __init__(self, width=1024, height=768, depth=24, extra=()):
        self.width, self.height, self.depth = width, height, depth
        super().__init__(["Xvfb", "-screen", "0", f"{width}x{height}x{depth}", "-ac", "-noreset", "-nolisten", "tcp",
                          *extra])
        self.screen = self.display.screen()
        self.root = self.screen.root

    # The desktop --------------------------------------------------------

    def pixel_of(self, colour):
        """The pixel value of an RGB colour on this screen (allocated in the
        default colormap at 8 bits)."""
        if self.depth == 8:
            cell = self.screen.default_colormap.alloc_color(
                (colour >> 16 & 0xFF) * 0x101, (colour >> 8 & 0xFF) * 0x101, (colour & 0xFF) * 0x101)
            return cell.pixel
        if self.depth == 16:
            return rgb565(colour)
        return colour

    def set_desktop(self, tile=64, colours=PURE_COLOURS, wallpaper=False):
        """Flat tiles of the colours as the root's background; returns the
        pixel values used. With `wallpaper` the picture is also published as
        the desktop's wallpaper (_XROOTPMAP_ID), as desktops do."""
        pixels = [self.pixel_of(c) for c in colours]
        pixmap = self.root.create_pixmap(self.width, self.height, self.depth)
        gcs = [pixmap.create_gc(foreground=p) for p in pixels]
        for ty in range(0, self.height, tile):
            for tx in range(0, self.width, tile):
                index = (tx // tile + 2 * (ty // tile)) % len(pixels)
                pixmap.fill_rectangle(gcs[index], tx, ty, tile, tile)
        self.root.change_attributes(background_pixmap=pixmap)
        if wallpaper:
            self.root.change_property(self.display.intern_atom("_XROOTPMAP_ID"), Xatom.PIXMAP, 32, [pixmap.id])
        self.root.clear_area(0, 0, 0, 0)
        self.display.sync()
        return pixels

    # Windows and pixels -------------------------------------------------

    def make_window(self, x, y, width, height):
        """A mapped window without background: it shows what lay under it
        until someone draws on it."""
        window = self.root.create_window(x, y, width, height, 0, X.CopyFromParent,
                                         event_mask=X.StructureNotifyMask)
        window.map()
        self.display.sync()
        return window

    def pixels(self, drawable, x, y, width, height):
        """The pixel values of an area, row by row."""
        image = drawable.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        bpp = {8: 1, 16: 2}.get(self.depth, 4)
        stride = len(data) // height
        rows = []
        for row in range(height):
            line = data[row * stride: row * stride + width * bpp]
            rows.append([int.from_bytes(line[i:i + bpp], "little") & (0xFFFFFF if bpp == 4 else 0xFFFF)
                         for i in range(0, width * bpp, bpp)])
        return rows

    def colours_in(self, drawable, x, y, width, height, step=1):
        rows = self.pixels(drawable, x, y, width, height)
        return {p for row in rows[::step] for p in row[::step]}

    def wait_drawn(self, drawable, width, height, timeout=DRAW_TIMEOUT):
        """The pixels of the area at (0, 0) once rollimar has drawn a frame on
        it: black (the frame's border, or the black around a windowed frame)
        beside at least two other colours. Before its first frame a window
        shows the desktop under it (no black) or its black background alone.
        Returns the last pixels read also when the time is up: the test's
        own assertions judge them."""
        black = self.screen.black_pixel

        def drawn(rows):
            seen = {p for row in rows for p in row}
            return black in seen and len(seen - {black}) >= 2

        return poll(lambda: self.pixels(drawable, 0, 0, width, height), drawn, timeout)

    def wait_changed(self, drawable, before, timeout=DRAW_TIMEOUT):
        """The pixels of the area that `before` was read from (at 0, 0) once
        they differ from it; the last pixels read when the time is up."""
        height, width = len(before), len(before[0])
        return poll(lambda: self.pixels(drawable, 0, 0, width, height), lambda rows: rows != before, timeout)

    def wait_frames_after_now(self, drawable, width, height, timeout=DRAW_TIMEOUT):
        """Returns True once the picture of the area has changed twice. The
        first change is a frame shown after this call began; the second is
        drawn by a frame step that began after that frame was shown, so
        rollimar has taken the events sent before this call (each step takes
        the pending events first). False when the time is up first."""
        deadline = time.monotonic() + timeout
        rows = self.pixels(drawable, 0, 0, width, height)
        for _ in range(2):
            rows_before = rows
            rows = self.wait_changed(drawable, rows_before, max(0.0, deadline - time.monotonic()))
            if rows == rows_before:
                return False
        return True

    def screenshot(self, path):
        path = pathlib.Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-display", self.name, "-window", "root", str(path)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path


@dataclass
class Started:
    process: subprocess.Popen
    window: int
    size: tuple
    line: str

    def wait(self, timeout):
        return self.process.wait(timeout)

    def stderr_rest(self):
        return self.process.stderr.read().decode(errors="replace") if self.process.stderr else ""


def start(server, *args, env=None, timeout=10):
    """Starts rollimar --verbose on the server and waits for its first line,
    which names the window it draws on and its size."""
    process = subprocess.Popen([str(PROGRAM), "--verbose", *args], env=env or server.env(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    try:
        line = ""
        while "window 0x" not in line:
            line = read_line(process.stderr, timeout)
            if not line:
                raise RuntimeError(f"rollimar ended early with {process.wait(5)}")
    except BaseException:
        stop(process)
        raise
    words = line.split("window ", 1)[1].split(",")
    window = int(words[0], 16)
    size = tuple(int(v) for v in words[1].split(" at ")[0].split("x"))
    return Started(process, window, size, line)


def stop(process):
    """Ends a program the test started, by its id."""
    if process.poll() is None:
        os.kill(process.pid, signal.SIGKILL)
        process.wait()
