"""End-to-end tests of the program entry and the preview as the display
settings use them: instances started together, the hand-over from a closing
preview, hosts with a frame, handles of every size, the frame-rate figure at
any dpi and the wait notice's life."""

import time

import pytest
from Xlib import X
from Xlib import display as xdisplay
from Xlib import error as xerror

import harness
from harness import BLACK, HOST_COLOUR, LAST_CHANCE_TITLE, OPTIONS_TITLE, SAVER_TITLE, WAIT_NOTICE_TITLE

START_TIMEOUT = 30
EXIT_TIMEOUT = 10
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
WHITE = 0xFFFFFF


def saver_windows(screen):
    return {w.id for w in screen.find(SAVER_TITLE, screen.covers_screen)}


def test_instances_started_together_give_one_saver(rig):
    screen = rig.use(24)
    for _ in range(3):
        procs = [rig.start_saver("/s") for _ in range(6)]
        seen = set()
        # Every copy but one gives up within its second of waiting.
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline and (sum(p.alive() for p in procs) > 1 or not seen):
            seen |= saver_windows(screen)
            time.sleep(0.02)
        # Kept on purpose: half a second more to see that no second window
        # comes late.
        for _ in range(25):
            seen |= saver_windows(screen)
            time.sleep(0.02)
        running = [p for p in procs if p.alive()]
        assert len(seen) == 1, f"{len(seen)} saver windows appeared"
        assert len(running) == 1, f"{len(running)} copies still run"
        assert all(p.wait(0) == 0 for p in procs if p is not running[0])
        screen.key("a")
        assert running[0].wait(EXIT_TIMEOUT) == 0


def start_host(rig, *extra):
    host = rig.session.start(rig.program("host.exe"), "320", "240", "--at", "100", "100", *extra)
    handle = int(host.stdout_line(START_TIMEOUT))
    harness.wait_for(lambda: "client" in host.stdout(), START_TIMEOUT, what="the host's client area")
    client = next(line for line in host.stdout().splitlines() if line.startswith("client"))
    rig.screen.wait_window(harness.HOST_TITLE, START_TIMEOUT)
    return host, handle, tuple(int(v) for v in client.split()[1:])


def preview_child(rig):
    rows = [r for r in rig.probe(harness.HOST_TITLE) if r["text"] == SAVER_TITLE]
    return rows[0] if rows else None


@pytest.mark.parametrize("switch, title", [("/s", SAVER_TITLE), ("/c", OPTIONS_TITLE)])
def test_the_preview_hands_over_to_the_saver_and_the_dialog(rig, switch, title):
    """The display settings close their preview box and start the saver (or
    the dialog) at once, so the new instance may find the preview still
    ending: it must wait for it rather than give up. Here the box goes only
    once the new instance has surely found the guard held."""
    screen = rig.use(24)
    host, handle, _ = start_host(rig, "--box-closed-by-f12")
    preview = rig.start_saver("/p", str(handle))
    harness.wait_for(lambda: preview_child(rig), START_TIMEOUT, interval=0.2, what="the preview in the host")
    started = rig.start_saver(switch)
    harness.wait_for(started.program_pids, START_TIMEOUT, what="the new instance's process")
    # Kept on purpose: the box goes inside the new instance's second of
    # waiting for the guard, once it has surely found it held; nothing
    # outside shows that moment.
    time.sleep(0.4)
    screen.key_to(screen.find(harness.HOST_TITLE)[0], "F12")
    harness.wait_for(lambda: "box destroyed" in host.stdout(), EXIT_TIMEOUT, what="the host to close its box")
    screen.wait_window(title, START_TIMEOUT)
    assert preview.wait(EXIT_TIMEOUT) == 0
    assert started.alive()
    if switch == "/s":
        screen.key("a")
    else:
        screen.key_to(screen.find(title)[0], "Escape")
    assert started.wait(EXIT_TIMEOUT) == 0


def test_the_preview_fills_the_client_area_of_a_framed_host(rig):
    screen = rig.use(24)
    host, handle, client = start_host(rig, "--framed")
    left, top, right, bottom = client
    assert (right - left, bottom - top) != (320, 240), "the host has no frame"
    rig.start_saver("/p", str(handle))
    child = harness.wait_for(lambda: preview_child(rig), START_TIMEOUT, interval=0.2, what="the preview in the host")
    assert child["rect"] == client

    def drawn(shot):
        return len(rig.desktop_like(shot.colours(left + 4, top + 4, right - left - 8, bottom - top - 8))) >= 3
    shot = rig.shot_until("preview-framed", drawn, START_TIMEOUT, "the preview drawing")
    inside = shot.colours(left, top, right - left, bottom - top)
    assert HOST_COLOUR not in inside, f"part of the client area is not drawn, see {shot.path}"
    # The frame's black border, stretched, lines all four edges of the client area.
    width, height = right - left, bottom - top
    for edge in ((left, top, width, 1), (left, bottom - 1, width, 1), (left, top, 1, height),
                 (right - 1, top, 1, height)):
        assert shot.colours(*edge) == {BLACK}, f"edge {edge} not black, see {shot.path}"


def test_the_preview_never_flashes_black(rig):
    """A host that repaints itself and its children all the time: the preview
    keeps showing its picture and never the black of an erased background."""
    screen = rig.use(24)
    host, handle, (left, top, right, bottom) = start_host(rig, "--redraw-every", "15")
    rig.start_saver("/p", str(handle))
    inner = (left + 8, top + 8, right - left - 16, bottom - top - 16)
    rig.shot_until("preview-redrawn", lambda shot: len(rig.desktop_like(shot.colours(*inner))) >= 3,
                   START_TIMEOUT, "the preview drawing")
    for i in range(20):
        shot = screen.screenshot(rig.shot_name(f"preview-redrawn-{i}"))
        pixels = shot.pixels(*inner)
        black = sum(1 for p in pixels if p == BLACK)
        assert black < len(pixels) // 4, f"the preview went black, see {shot.path}"
    assert host.alive()


@pytest.mark.parametrize("handle, code", [("3000000000", 0), ("4294967295", 0), ("abc", 1)])
def test_preview_handles_of_every_size(rig, handle, code):
    """The host writes handles as unsigned numbers: one of 2^31 or more that
    names no window ends quietly; text that is no number still ends on the
    last-chance box."""
    screen = rig.use(24)
    proc = rig.start_saver("/p", handle)
    if code == 0:
        assert proc.wait(START_TIMEOUT) == 0
        assert not screen.find(LAST_CHANCE_TITLE) and not screen.find(SAVER_TITLE)
        return
    box = screen.wait_window(LAST_CHANCE_TITLE, START_TIMEOUT)
    assert rig.box_text(LAST_CHANCE_TITLE).endswith(f"'{handle}' は整数ではありません.")
    screen.key_to(box, "Return")
    assert proc.wait(EXIT_TIMEOUT) == 1


def figure_box(rig, name, shots=5):
    """(width, height) of the figure's white box in the windowed frame. The
    texture holds white too, which may touch the box in one frame: the
    smallest of a few frames' measures is the box. Each measure is of a frame
    at another place than the one before, so that the texture under the box
    has moved on between them."""
    places = []

    def measure(shot):
        frame = shot.non_black_box()
        if frame is None or frame[:2] in places:
            return None
        x, y, width, height = frame
        # The figure's cell starts at (2, 2) of the frame, the top-left of
        # what lies inside the frame's two-pixel black border.
        if shot.pixel(x, y) != WHITE:
            return None
        # Inside the box: its white and the text's colours, none of the
        # texture's but white.
        def in_box(px, py):
            colour = shot.pixel(px, py)
            return colour == WHITE or not rig.desktop_like({colour})
        box_width = next((i for i in range(width) if not in_box(x + i, y)), width)
        box_height = next((i for i in range(height) if not in_box(x, y + i)), height)
        # Until a frame is counted there is no figure, and white at the
        # frame's corner is the texture's: the box must hold the text, in the
        # window-text black that no desktop tile and no blend of two has.
        if not any(shot.pixel(x + i, y + j) == BLACK for j in range(box_height) for i in range(box_width)):
            return None
        places.append((x, y))
        return box_width, box_height
    sizes = []
    for i in range(shots):
        sizes.append(harness.wait_for(lambda: measure(rig.screen.screenshot(rig.shot_name(f"{name}-{i}"))),
                                      START_TIMEOUT, interval=0.1, what="the frame-rate figure"))
    return min(w for w, _ in sizes), min(h for _, h in sizes)


def test_the_figure_has_the_same_size_in_frame_pixels_at_any_dpi(rig):
    rig.use(24)
    sizes = {}
    try:
        for dpi in (96, 192):
            rig.session.reg("add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
            rig.session.restart_server()
            rig.session.reg_set("FullScreen", "0")
            rig.session.reg_set("ShowFPS", "1")
            proc = rig.start_saver("/s")
            rig.saver_window(proc, START_TIMEOUT)
            sizes[dpi] = figure_box(rig, f"figure-{dpi}dpi")
            rig.screen.key("a")
            assert proc.wait(EXIT_TIMEOUT) == 0
    finally:
        rig.session.reg("delete", DESKTOP_KEY, "/v", "LogPixels", "/f", check=False)
        rig.session.restart_server()
    # The cell's height is the font's; the width follows the digits shown.
    assert sizes[96][1] == sizes[192][1], sizes
    # An 8-point figure at 96 dpi: a cell of about 13 frame pixels.
    assert 8 <= sizes[96][1] <= 18, sizes


def test_the_wait_notice_stays_until_the_saver_runs(rig):
    """The notice stands from before the averaging until the saver's frames
    come, so the bare desktop never shows between them; it never gets into
    the frames."""
    screen = rig.use(24, 3840, 2160)
    watcher = xdisplay.Display(screen.name)
    try:
        root = watcher.screen().root
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        watcher.sync()
        proc = rig.start_saver("/s")
        titles, events = {}, []
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline and not (events and events[-1] == ("unmap", WAIT_NOTICE_TITLE)):
            while watcher.pending_events():
                event = watcher.next_event()
                if event.type == X.MapNotify:
                    try:
                        name = event.window.get_wm_name()
                    except xerror.XError:
                        name = None
                    titles[event.window.id] = name or ""
                    events.append(("map", titles[event.window.id]))
                elif event.type in (X.UnmapNotify, X.DestroyNotify) and event.window.id in titles:
                    events.append(("unmap", titles.pop(event.window.id)))
            time.sleep(0.002)
    finally:
        watcher.close()
    assert ("map", WAIT_NOTICE_TITLE) in events, events
    assert ("unmap", WAIT_NOTICE_TITLE) in events, events
    notice_gone = events.index(("unmap", WAIT_NOTICE_TITLE))
    assert ("map", SAVER_TITLE) in events[:notice_gone], f"the notice went before the saver came: {events}"
    rig.saver_window(proc, START_TIMEOUT)
    shot = rig.wait_drawing("saver-after-notice")
    assert rig.foreign_colours(shot.colours()) == set(), f"see {shot.path}"
    screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0
