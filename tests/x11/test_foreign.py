"""rollimar on windows it did not make: --window-id and --root with
XSCREENSAVER_WINDOW. The frames land there, follow the window's size, and
the window's end ends the program with 0. The server's enlarging (RENDER)
gives the same picture as our own, and the windowed frame drifts over black."""

import os
import signal

import pytest
from Xlib import X
from Xlib import Xatom

import xharness

BLACK = 0


def wait_for_line(run, text, timeout=5):
    return xharness.wait_for(lambda: text in xharness.read_line(run.process.stderr, timeout), timeout,
                             what=f"'{text}' from rollimar")


@pytest.mark.parametrize("how", ["window-id", "daemon-window"])
def test_frames_land_follow_the_size_and_end_with_the_window(servers, started, how):
    server = servers(24)
    desktop = set(server.set_desktop())
    window = server.make_window(100, 100, 400, 300)
    if how == "window-id":
        run = xharness.start(server, "--window-id", hex(window.id), "--no-resample")
    else:
        run = xharness.start(server, "--root", "--no-resample",
                             env=server.env(XSCREENSAVER_WINDOW=hex(window.id)))
    started.append(run)
    assert run.window == window.id and run.size == (400, 300)

    # The window has no background: until the first frame it shows the
    # desktop under it.
    seen = {p for row in server.wait_drawn(window, 400, 300) for p in row}
    assert len(seen - {BLACK}) >= 2
    if how == "window-id":
        # The desktop under the window, and black.
        assert seen <= desktop | {BLACK}

    window.configure(width=800, height=600)
    server.display.sync()
    wait_for_line(run, "window now 800x600")

    def border_and_corner(rows):
        return (all(set(rows[y]) == {BLACK} for y in (0, 3, 596, 599))
                and all({row[x] for row in rows} == {BLACK} for x in (0, 3, 796, 799))
                and any(p != BLACK for row in rows[400:590] for p in row[500:790]))

    # A frame at the new size, read back once it is there.
    rows = xharness.poll(lambda: server.pixels(window, 0, 0, 800, 600), border_and_corner, xharness.DRAW_TIMEOUT)
    # The frame's two-pixel border, enlarged twice, lies on the new edges.
    for y in (0, 3, 596, 599):
        assert set(rows[y]) == {BLACK}, f"row {y}"
    for x in (0, 3, 796, 799):
        assert {row[x] for row in rows} == {BLACK}, f"column {x}"
    far_corner = {p for row in rows[400:590] for p in row[500:790]}
    assert len(far_corner - {BLACK}) >= 1, "the frame does not reach the new part of the window"

    window.destroy()
    server.display.sync()
    assert run.wait(3) == 0
    assert run.stderr_rest() == "", "not quiet when the window went away"


def last_picture(server, *args, size=(1000, 750), raw=False, env=None):
    """The window after a seeded run of a few frames."""
    server.set_desktop(tile=48)
    window = server.make_window(0, 0, *size)
    run = xharness.start(server, "--window-id", hex(window.id), "--seed", "7", *args, env=env)
    assert run.wait(10) == 0, run.stderr_rest()
    if raw:
        picture = window.get_image(0, 0, *size, X.ZPixmap, 0xFFFFFFFF).data
    else:
        picture = server.pixels(window, 0, 0, *size)
    window.destroy()
    server.display.sync()
    return run.line, picture


@pytest.mark.parametrize("screen,pieces", [
    # 400 x 300 onto 1000 x 750: 2.5 times, where rounding matters.
    pytest.param((1000, 750), "in 1 piece", id="1000x750"),
    # So wide that RENDER's 16.16 scale drifts: the window goes in strips.
    pytest.param((1366, 768), "in 8 pieces", id="1366x768"),
])
def test_the_servers_enlarging_is_ours(servers, screen, pieces):
    args = ("--frames", "12", "--no-resample")
    with_render_server = servers(24, *screen)
    with_render, shown = last_picture(with_render_server, *args, size=screen, raw=True,
                                      env=with_render_server.env(ROLLIMAR_PRESENTER="server"))
    without, ours = last_picture(servers(24, *screen, extra=("-extension", "RENDER")), *args, size=screen, raw=True)
    assert pieces in with_render and "enlarged here" in without
    assert shown == ours


def test_the_windowed_frame_drifts_over_black(servers):
    server = servers(24)
    line, rows = last_picture(server, "--frames", "40", "--windowed", size=(900, 700))
    assert "windowed frame" in line
    lit = [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if p != BLACK]
    xs = [x for x, _ in lit]
    ys = [y for _, y in lit]
    # Everything but the 400 x 300 frame is black; the frame's own border
    # is black too, so its lit part is a little smaller.
    assert max(xs) - min(xs) < 400 and max(ys) - min(ys) < 300
    assert len(lit) > 300 * 200
    assert (min(xs), min(ys)) != (2, 2), "the frame has not moved from the corner"


@pytest.mark.parametrize("extra", [pytest.param((), id="render"), pytest.param(("-extension", "RENDER"), id="no-render")])
@pytest.mark.parametrize("mode", ["--full-screen", "--windowed"])
def test_a_32_bit_window_with_alpha_gets_opaque_desktop_colours(servers, extra, mode):
    server = servers(24, extra=extra)
    desktop = set(server.set_desktop())
    visual = next(v for d in server.screen.allowed_depths if d.depth == 32 for v in d.visuals)
    colormap = server.root.create_colormap(visual.visual_id, X.AllocNone)
    window = server.root.create_window(50, 50, 800, 600, 0, 32, X.InputOutput, visual.visual_id,
                                       colormap=colormap, border_pixel=0)
    window.map()
    server.display.sync()
    run = xharness.start(server, "--window-id", hex(window.id), "--frames", "5", "--no-resample", mode)
    assert run.wait(10) == 0
    assert "at depth 32" in run.line and run.stderr_rest() == ""
    data = window.get_image(0, 0, 800, 600, X.ZPixmap, 0xFFFFFFFF).data
    pixels = {int.from_bytes(data[i:i + 4], "little") for i in range(0, len(data), 4)}
    assert {p >> 24 for p in pixels} == {0xFF}
    assert {p & 0xFFFFFF for p in pixels} <= desktop | {BLACK}
    assert len(pixels) >= 3
    window.destroy()
    colormap.free()
    server.display.sync()


def test_root_draws_on_the_virtual_root_else_on_the_root(servers):
    server = servers(24)
    server.set_desktop()
    result = xharness.start(server, "--root", "--frames", "2")
    assert result.wait(5) == 0 and result.window == server.root.id
    vroot = server.make_window(0, 0, server.width, server.height)
    atom = server.display.intern_atom("__SWM_VROOT")
    vroot.change_property(atom, Xatom.WINDOW, 32, [vroot.id])
    server.display.sync()
    result = xharness.start(server, "--root", "--frames", "2")
    assert result.wait(5) == 0 and result.window == vroot.id
    vroot.destroy()
    server.display.sync()


def test_the_frame_rate_figure_is_drawn_into_the_frame(servers, started):
    server = servers(24)
    WHITE = 0xFFFFFF
    colours = tuple(c for c in xharness.PURE_COLOURS if c != WHITE)

    def start(server, width, height, *args):
        server.set_desktop(colours=colours)
        window = server.make_window(0, 0, width, height)
        run = xharness.start(server, "--window-id", hex(window.id), "--seed", "3", "--max-fps", "50", "--no-resample",
                             *args)
        started.append(run)
        return window, run

    def corner(server, window, width, height):
        return server.colours_in(window, 0, 0, width, height)

    # Dark figures on a white cell at (2, 2), only when asked for; the
    # desktop has no white.
    window, run = start(server, 400, 300, "--frames", "40")
    assert run.wait(10) == 0
    assert WHITE not in corner(server, window, 40, 20)
    window.destroy()
    server.display.sync()
    # The figure shows once a frame was counted, that is, once a frame saw
    # the millisecond tick move. Frames keep to a schedule of whole periods,
    # so a frame drawn in less than a millisecond may never see it move:
    # stretched over a 4K window, every frame takes longer than that. The
    # frame's corner (the figure's cell at (2, 2) and its first digits) is
    # read until the figure is there.
    large = servers(24, 3840, 2160)
    window, run = start(large, 3840, 2160, "--fps")
    shown = xharness.poll(lambda: corner(large, window, 240, 120), lambda seen: WHITE in seen and BLACK in seen,
                          xharness.DRAW_TIMEOUT)
    os.kill(run.process.pid, signal.SIGTERM)
    assert run.wait(10) == 0
    window.destroy()
    large.display.sync()
    assert WHITE in shown and BLACK in shown
