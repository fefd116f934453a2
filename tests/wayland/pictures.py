"""What the outputs should show: the headless renderer's frame, enlarged by
the core's rule (each screen pixel takes the frame pixel whose span holds its
centre, the lower one on a border), and a wait for a shown picture that
stands still."""

import pathlib
import subprocess
import time

from conftest import RENDER
from testkit import wayland

STILL_AFTER = 3
SEED = 7


def source_index(dest, source_length, dest_length):
    return ((2 * dest + 1) * source_length - 1) // (2 * dest_length)


def enlarge(frame, width, height):
    """The RGB bytes of frame (width, height, bytes) enlarged to width x height."""
    fw, fh, pixels = frame
    columns = [source_index(x, fw, width) for x in range(width)]
    rows = {}
    out = []
    for y in range(height):
        sy = source_index(y, fh, height)
        if sy not in rows:
            line = pixels[3 * fw * sy:3 * fw * (sy + 1)]
            rows[sy] = b"".join(line[3 * c:3 * c + 3] for c in columns)
        out.append(rows[sy])
    return width, height, b"".join(out)


def render(desktop, folder, *args):
    """The renderer's last frame of the still run from the desktop picture."""
    out = pathlib.Path(folder) / "render"
    subprocess.run([str(RENDER), "--desktop", str(desktop), "--out", str(out), "--frames", str(STILL_AFTER), "--seed",
                    str(SEED), *args], check=True, capture_output=True, timeout=60)
    return wayland.read_rgb(out / f"frame_{STILL_AFTER - 1:04d}.png")


def settled(compositor, name, folder, unlike, timeout=15, path=None, still=True):
    """The output's picture once it differs from `unlike` (None: from all
    black) and two shots in a row are the same (with `still` off: the first
    that differs)."""
    path = path or pathlib.Path(folder) / f"{name}.ppm"
    last = None
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        shot = compositor.screenshot(name, path)
        differs = shot[2].count(0) != len(shot[2]) if unlike is None else shot[2] != unlike
        if (shot == last or not still) and differs:
            return shot
        last = shot
        time.sleep(0.2)
    raise TimeoutError(f"{name} showed no still picture other than the desktop")


def differing(a, b):
    """How many pixels differ between two pictures of one size."""
    assert a[:2] == b[:2], f"sizes {a[:2]} and {b[:2]}"
    return sum(1 for i in range(0, len(a[2]), 3) if a[2][i:i + 3] != b[2][i:i + 3])
