"""--root over several monitors: the frame is laid over each monitor as the
Windows saver lays it (stretched over each in full screen; windowed, drifting
on the primary with the others black), the monitors taken from RandR 1.5,
else from Xinerama: a nested Xephyr with two Xinerama heads (whose root is
told one head's size at the start), and an Xvfb with two RandR monitors whose
screen shrinks and grows while it runs."""

import subprocess

import pytest

import xharness

BLACK = 0


class Xephyr(xharness.Xvfb):
    """A nested Xephyr on `host` with Xinerama heads, with the pixel and
    desktop helpers of the suite's Xvfb."""

    def __init__(self, host, *screens):
        xharness.PrivateServer.__init__(
            self, ["Xephyr", "+xinerama", *screens, "-ac", "-noreset", "-nolisten", "tcp"], env=host.env())
        self.screen = self.display.screen()
        self.root = self.screen.root
        self.width, self.height, self.depth = self.screen.width_in_pixels, self.screen.height_in_pixels, 24


def column(server, x, top, bottom):
    return {row[0] for row in server.pixels(server.root, x, top, 1, bottom - top)}


def row(server, y, left, right):
    return set(server.pixels(server.root, left, y, right - left, 1)[0])


def read_until(run, text, timeout=xharness.DRAW_TIMEOUT):
    """The first line of the program's standard error that holds `text`."""
    while True:
        line = xharness.read_line(run.process.stderr, timeout)
        if not line:
            raise RuntimeError(f"rollimar ended before saying '{text}'")
        if text in line:
            return line


@pytest.fixture
def two_heads(servers):
    host = servers(24, 2048, 1024)
    server = Xephyr(host, "-screen", "1024x768", "-screen", "800x600")
    yield server
    server.stop()


def test_full_screen_stretches_the_frame_over_each_xinerama_head(two_heads, started):
    server = two_heads
    server.set_desktop()
    run = xharness.start(server, "--root", "--no-resample", "--seed", "5")
    started.append(run)
    assert run.size == (1824, 768)
    assert "2 monitors from Xinerama: 1024x768+0+0, 800x600+1024+0" in run.line, run.line

    def framed():
        # The frame's black border lies on each head's own edges.
        return (column(server, 1022, 20, 748) == {BLACK} and column(server, 1025, 20, 580) == {BLACK} and
                row(server, 597, 1030, 1800) == {BLACK} and
                column(server, 512, 20, 748) != {BLACK} and column(server, 1424, 20, 580) != {BLACK})
    xharness.wait_for(framed, xharness.DRAW_TIMEOUT, what="the frame over each head")


def test_windowed_the_frame_drifts_on_the_primary_and_the_other_head_is_black(two_heads, started):
    server = two_heads
    server.set_desktop()
    run = xharness.start(server, "--root", "--windowed", "--no-resample", "--seed", "5")
    started.append(run)
    xharness.wait_for(lambda: server.colours_in(server.root, 0, 0, 1024, 768, step=8) - {BLACK}, xharness.DRAW_TIMEOUT,
                      what="the frame on the primary")
    for _ in range(3):
        assert server.colours_in(server.root, 1024, 0, 800, 768, step=4) == {BLACK}


def test_the_frame_follows_randr_monitors_and_the_screen_as_they_change(servers, started):
    server = servers(24, 1280, 720)
    server.set_desktop()
    env = server.env()

    def xrandr(*args, check=True):
        subprocess.run(["xrandr", *args], env=env, check=check, capture_output=True, timeout=10)

    xrandr("--setmonitor", "left", "640/169x720/190+0+0", "screen")
    xrandr("--setmonitor", "right", "640/169x720/190+640+0", "none")
    try:
        run = xharness.start(server, "--root", "--no-resample", "--seed", "3")
        started.append(run)
        assert "2 monitors from RandR: 640x720+0+0, 640x720+640+0" in run.line, run.line
        # Each half shows the whole frame: its border meets at the seam.
        xharness.wait_for(lambda: column(server, 639, 10, 710) == column(server, 640, 10, 710) == {BLACK},
                          xharness.DRAW_TIMEOUT, what="the frame's border at the seam")
        # The screen shrinks under the right monitor: it keeps what is left.
        xrandr("--newmode", "960x720_t", "57.28", "960", "1016", "1120", "1280", "720", "721", "724", "746")
        xrandr("--addmode", "screen", "960x720_t")
        xrandr("--output", "screen", "--mode", "960x720_t", "--fb", "960x720")
        read_until(run, "window now 960x720; ")
        xharness.wait_for(lambda: column(server, 958, 10, 710) == {BLACK} and column(server, 800, 10, 710) != {BLACK},
                          xharness.DRAW_TIMEOUT, what="the frame over the right monitor's rest")
        xrandr("--delmonitor", "right")
        xrandr("--delmonitor", "left")
        xrandr("--output", "screen", "--mode", "1280x720", "--fb", "1280x720")
        line = read_until(run, "window now 1280x720; ")
        assert "1 monitor from RandR: 1280x720+0+0" in line, line
        xharness.wait_for(lambda: column(server, 640, 10, 710) != {BLACK}, xharness.DRAW_TIMEOUT,
                          what="one frame over the screen")
    finally:
        xrandr("--delmonitor", "left", check=False)
        xrandr("--delmonitor", "right", check=False)
        xrandr("--output", "screen", "--mode", "1280x720", "--fb", "1280x720", check=False)
