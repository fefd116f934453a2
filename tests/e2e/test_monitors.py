"""End-to-end tests of the saver on two monitors: a nested X server with two
Xinerama heads, which Wine reports as two monitors. One test per layout, as
each layout costs a restart of the Wine server: full screen over every
monitor, the windowed frame on the primary only, and the mouse on the other
monitor inside and after the grace period."""

import time

import pytest

import harness
from harness import BLACK

START_TIMEOUT = 30
EXIT_TIMEOUT = 10
GRACE_MS = 1500
# A windowed frame drifts a step every frame: long before this it has moved.
MOVE_TIMEOUT = 10
# The frame's black border (2 of 400 pixels) stretched over a monitor: the
# edges of the picture lie within this many pixels of the monitor's edges.
BORDER_SLACK = 8

# Heads as (x, y, width, height) in X root coordinates, the primary first.
# A part of the root that no head shows has no pixels of its own in the
# nested server (a screenshot reads leftovers there), so it is not judged.
LAYOUTS = {
    # Equal monitors side by side: they share one enlarged picture.
    "side-by-side": [(0, 0, 1024, 768), (1024, 0, 1024, 768)],
    # The primary right of a lower monitor, which thus lies at negative x on
    # the virtual screen. The primary is 1024x768 so that the desktop
    # picture's cell edges fall on the averaging blocks of its snapshot
    # (an edge inside a block gives mixed colours that are not the desktop's).
    "left-of-primary": [(800, 0, 1024, 768), (0, 0, 800, 600)],
}


def desktop_part(screen, x, y, w, h):
    stride = screen.width * 3
    return b"".join(screen.desktop_rgb[row * stride + x * 3:row * stride + (x + w) * 3] for row in range(y, y + h))


def heads_drawn(rig, screen, heads, name, stretched):
    """A screenshot once the saver has drawn on the primary and, in full
    screen, on every monitor: there the desktop has gone and at least two of
    its colours show (not only the black background)."""
    shown = heads if stretched else heads[:1]
    def drawn(shot):
        for x, y, w, h in shown:
            part = shot.crop(x, y, w, h)
            if part.rgb == desktop_part(screen, x, y, w, h) or len(rig.desktop_like(part.colours())) < 2:
                return False
        return True
    return rig.shot_until(name, drawn, 10, f"the saver drawing ({name})")


def check_full_screen(rig, heads, shot):
    for x, y, w, h in heads:
        part = shot.crop(x, y, w, h)
        assert rig.foreign_colours(part.colours()) == set(), f"see {shot.path}"
        # The stretched frame fills the monitor: its black border lines the
        # monitor's edges and its picture reaches close to them.
        for edge in ((0, 0, w, 1), (0, h - 1, w, 1), (0, 0, 1, h), (w - 1, 0, 1, h)):
            assert part.colours(*edge) == {BLACK}, f"edge {edge} of the monitor at {x},{y}, see {shot.path}"
        left, top, width, height = part.non_black_box()
        assert left <= BORDER_SLACK and top <= BORDER_SLACK, f"monitor at {x},{y}: picture box {left},{top}"
        assert w - (left + width) <= BORDER_SLACK and h - (top + height) <= BORDER_SLACK, \
            f"monitor at {x},{y}: picture box {left},{top} {width}x{height}"


def primary_box(heads, shot):
    """The box of what is not black on the primary monitor, in screen
    coordinates, or None."""
    px, py = heads[0][:2]
    box = shot.crop(*heads[0]).non_black_box()
    return box and (box[0] + px, box[1] + py, box[2], box[3])


def check_windowed(rig, heads, shots):
    px, py, pw, ph = heads[0]
    places = []
    for shot in shots:
        for x, y, w, h in heads[1:]:
            assert shot.colours(x, y, w, h) == {BLACK}, f"monitor at {x},{y} not black, see {shot.path}"
        primary = shot.crop(*heads[0])
        assert rig.foreign_colours(primary.colours()) == set(), f"see {shot.path}"
        box = primary_box(heads, shot)
        assert box is not None and box[2:] == (396, 296), f"frame box {box}, see {shot.path}"
        assert px <= box[0] and box[0] + box[2] <= px + pw and py <= box[1] and box[1] + box[3] <= py + ph, \
            f"frame box {box} not on the primary {heads[0]}, see {shot.path}"
        places.append(box[:2])
    assert places[0] != places[-1], "the frame did not move"


# At 24 bits the frame is enlarged by the saver, one picture per monitor
# size; at 8 bits the system stretches it over each monitor in the palette.
@pytest.mark.parametrize("layout,depth", [("side-by-side", 24), ("left-of-primary", 24), ("left-of-primary", 8)])
def test_saver_covers_every_monitor(rig, layout, depth):
    heads = LAYOUTS[layout]
    screen = rig.use_layout(heads, depth)
    layout = f"{layout}-{depth}bit"
    sx, sy, sw, sh = heads[1]
    on_secondary = [(sx + sw // 4, sy + sh // 4), (sx + sw // 2, sy + sh // 3), (sx + sw // 3, sy + sh // 2)]

    # Full screen; the mouse on the other monitor within the grace period
    # does not end the saver, and after it one movement does.
    proc = rig.start_saver("/s")
    window = rig.saver_window(proc, START_TIMEOUT)
    shown = time.monotonic()
    for x, y in on_secondary:
        screen.move_mouse(x, y)
    assert time.monotonic() - shown < GRACE_MS / 1000 - 0.5, "too slow to move inside the grace period"
    assert screen.covers_screen(window), f"window {window.geometry}, screen {screen.width}x{screen.height}"
    shot = heads_drawn(rig, screen, heads, f"monitors-{layout}", stretched=True)
    check_full_screen(rig, heads, shot)
    assert harness.holds_for(proc.alive, GRACE_MS / 1000 + 0.3 - (time.monotonic() - shown))
    screen.move_mouse(sx + sw - 20, sy + sh - 20)
    assert proc.wait(EXIT_TIMEOUT) == 0

    # Windowed: the frame drifts on the primary, the other monitor is black.
    rig.session.reg_set("FullScreen", "0")
    proc = rig.start_saver("/s")
    rig.saver_window(proc, START_TIMEOUT)
    first = heads_drawn(rig, screen, heads, f"monitors-{layout}-windowed", stretched=False)
    box = primary_box(heads, first)
    later = rig.shot_when(f"monitors-{layout}-windowed-later",
                          lambda shot: box is not None and (primary_box(heads, shot) or box)[:2] != box[:2],
                          MOVE_TIMEOUT)
    check_windowed(rig, heads, [first, later])
    screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0
