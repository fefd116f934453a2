"""The README's main command as a new user runs it: `tools/run` from the
project root with no $DISPLAY, once with the default switch and once with
/c. It must exit 0 and leave screenshots that show the saver's rotozoom of
the sample desktop (for /c: the options dialog over that desktop)."""

import os
import pathlib
import re
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "tools" / "render" / "sample" / "desktop.png"


def rgb(path):
    """The picture as 8-bit R, G, B bytes, row by row, with its size."""
    width, height = map(int, subprocess.run(["identify", "-format", "%w %h", str(path)], check=True,
                                            capture_output=True, text=True).stdout.split())
    data = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    assert len(data) == width * height * 3, f"{path}: unexpected pixel data"
    return width, height, data


def pixels(data):
    return [data[i:i + 3] for i in range(0, len(data), 3)]


def to_565(pixel):
    """The 5-6-5 value a pixel reduces to: the saver draws 16-bit frames."""
    return ((pixel[0] >> 3) << 11) | ((pixel[1] >> 2) << 5) | (pixel[2] >> 3)


def run_headless(*switches):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    result = subprocess.run(["tools/run", *switches], cwd=ROOT, env=env, capture_output=True, text=True,
                            timeout=900)
    output = result.stdout + result.stderr
    assert result.returncode == 0, f"tools/run {' '.join(switches)} exited with {result.returncode}:\n{output}"
    found = re.search(r"^run: screenshots are in (.+)$", result.stdout, re.M)
    assert found, f"tools/run did not name its screenshot folder:\n{output}"
    shots = sorted(pathlib.Path(found.group(1)).glob("screen-*.png"))
    assert len(shots) >= 3, f"only {len(shots)} screenshots in {found.group(1)}"
    return shots


@pytest.fixture(scope="module")
def desktop():
    return rgb(SAMPLE)


def test_saver_shows_the_rotozoomed_desktop(desktop):
    width, height, desk = desktop
    desk_pixels = pixels(desk)
    desk_colours = {to_565(p) for p in desk_pixels}
    seen = set()
    for shot in run_headless():
        w, h, data = rgb(shot)
        assert (w, h) == (width, height), f"{shot.name}: {w}x{h}, the screen is {width}x{height}"
        shot_pixels = pixels(data)
        lit = [p for p in shot_pixels if p != b"\0\0\0"]
        assert len(lit) > len(shot_pixels) // 2, f"{shot.name} is mostly black"
        unchanged = sum(1 for a, b in zip(shot_pixels, desk_pixels) if a == b)
        assert unchanged < len(shot_pixels) // 2, f"{shot.name} still shows the desktop itself"
        # The texture averages blocks of the desktop, so where a frame zooms
        # into a gradient most colours are new ones (down to about half seen);
        # another picture than the desktop's would share almost none.
        from_desktop = sum(1 for p in lit if to_565(p) in desk_colours)
        assert from_desktop >= 0.25 * len(lit), \
            f"{shot.name}: only {from_desktop / len(lit):.0%} of its pixels have the desktop's colours"
        seen.add(data)
    assert len(seen) > 1, "every screenshot is the same: the picture does not move"


def test_options_dialog_appears_over_the_desktop(desktop):
    width, height, desk = desktop
    for shot in run_headless("/c"):
        w, h, data = rgb(shot)
        assert (w, h) == (width, height)
        # Where the screen differs from the desktop: one dialog-sized box.
        xs, ys = [], []
        for i, (a, b) in enumerate(zip(pixels(data), pixels(desk))):
            if a != b:
                xs.append(i % width)
                ys.append(i // width)
        assert xs, f"{shot.name}: no dialog, only the desktop"
        box_w, box_h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
        assert 150 <= box_w <= 640 and 150 <= box_h <= 600, \
            f"{shot.name}: the screen differs from the desktop in a {box_w}x{box_h} box, not a dialog's"
