"""End-to-end tests of the saver: the real ROLLIMAR.scr under Wine on Xvfb,
driven with XTEST keys, clicks, mouse moves and other programs' windows, and judged by screenshots, window
lists, exit codes and the texts of its message boxes."""

import time

import pytest

import harness
from harness import BLACK, HOST_COLOUR, SAVER_TITLE, WAIT_NOTICE_TITLE

# A started saver has this long to show its window; an ended one to exit.
START_TIMEOUT = 30
EXIT_TIMEOUT = 10
# Long enough for a running saver to have handled a key or a mouse move
# (it handles its messages every frame, at most 50 ms apart).
SETTLE = 0.7
GRACE_MS = 1500
# A windowed frame drifts a step every frame: long before this it has moved.
MOVE_TIMEOUT = 10
WS_CHILD, WS_POPUP, WS_BORDER, WS_CAPTION = 0x40000000, 0x80000000, 0x00800000, 0x00C00000


def run_saver_until_drawn(rig, name, *args, env=None):
    proc = rig.start_saver("/s", *args, env=env)
    window = rig.saver_window(proc, START_TIMEOUT)
    return proc, window, rig.wait_drawing(name)


def frame_moved(box, later):
    """Whether the frame's box (x, y, width, height) is elsewhere later."""
    return box is not None and later is not None and later[:2] != box[:2]


def end_with_key(rig, proc, key="a"):
    rig.screen.key(key)
    assert proc.wait(EXIT_TIMEOUT) == 0


# ---------------------------------------------------------------- the picture

def check_full_screen_picture(rig, name, env=None):
    """Starts the saver, checks that it covers the screen with the desktop's
    colours and black only and that the picture moves, then ends it."""
    proc, window, first = run_saver_until_drawn(rig, name, env=env)
    assert rig.screen.covers_screen(window)
    assert rig.foreign_colours(first.colours()) == set(), f"see {first.path}"
    # The frame's black border, stretched, lines the edges of the screen.
    w, h = first.width, first.height
    for edge in ((0, 0, w, 1), (0, h - 1, w, 1), (0, 0, 1, h), (w - 1, 0, 1, h)):
        assert first.colours(*edge) == {BLACK}, f"edge {edge} not black, see {first.path}"
    moved = rig.shot_until(name + "-later", lambda shot: shot.rgb != first.rgb, 5, "the picture to change")
    assert rig.foreign_colours(moved.colours()) == set(), f"see {moved.path}"
    end_with_key(rig, proc)


def test_saver_covers_the_screen_with_the_desktop(rig):
    rig.use(24)
    check_full_screen_picture(rig, "saver-24bit")


@pytest.mark.parametrize("depth", [16, 8])
def test_saver_on_lower_depths(rig, depth):
    rig.use(depth)
    check_full_screen_picture(rig, f"saver-{depth}bit")


@pytest.mark.parametrize("depth", [24, 8])
def test_portable_paths_in_the_real_saver(rig, depth):
    """The switch that turns the AVX2 paths off: averaging, drawing and
    enlarging all run on the portable code and show the same kind of picture."""
    rig.use(depth)
    check_full_screen_picture(rig, f"saver-portable-{depth}bit", env={"ROLLIMAR_DISABLE_AVX2": "1"})


def test_windowed_frame_drifts_on_black(rig):
    rig.use(24)
    rig.session.reg_set("FullScreen", "0")
    proc = rig.start_saver("/s")
    rig.saver_window(proc, START_TIMEOUT)
    first = rig.wait_drawing("windowed")
    box1 = first.non_black_box()
    second = rig.shot_when("windowed-later", lambda shot: frame_moved(box1, shot.non_black_box()), MOVE_TIMEOUT)
    box2 = second.non_black_box()
    # The default 400x300 frame inside its two-pixel black border.
    for shot, box in ((first, box1), (second, box2)):
        assert box is not None and box[2:] == (396, 296), f"frame box {box}, see {shot.path}"
        inside = shot.colours(*box)
        assert BLACK not in inside and rig.foreign_colours(inside) == set(), f"see {shot.path}"
    assert box1[:2] != box2[:2], "the frame did not move"
    end_with_key(rig, proc)


@pytest.mark.parametrize("arch, language", harness.language_cases())
def test_averaging_shows_the_wait_notice(rig):
    """On a large screen the averaging pass lasts long enough to see the
    notice from outside; on a fast machine it may still be missed, and then
    only the rest is checked."""
    screen = rig.use(24, 3840, 2160)
    proc = rig.start_saver("/s")
    notice = None
    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline and proc.alive():
        found = screen.find(WAIT_NOTICE_TITLE)
        if found:
            notice = found[0]
            screen.run_tool("import", "-window", "root", "-crop",
                            f"{notice.width + 40}x{notice.height + 40}+{notice.x - 20}+{notice.y - 20}",
                            f"png24:{harness.SHOTS_DIR / rig.shot_name('wait-notice')}.png", check=False)
            break
        if screen.find(SAVER_TITLE, screen.covers_screen):
            break
        time.sleep(0.005)
    rig.saver_window(proc, START_TIMEOUT)
    shot = rig.wait_drawing("saver-large")
    # The notice never gets into the texture.
    assert rig.foreign_colours(shot.colours()) == set(), f"see {shot.path}"
    end_with_key(rig, proc)
    if notice is None:
        pytest.skip("the averaging pass was too quick to see the wait notice")
    assert (notice.width, notice.height) == (192, 40)
    assert (notice.x, notice.y) == ((screen.width - 192) // 2, (screen.height - 40) // 2)


# ---------------------------------------------------------------- input

@pytest.mark.parametrize("key", ["a", "Escape", "F10", "Alt_L"])
def test_a_key_ends_the_saver(rig, key):
    rig.use(24)
    proc = rig.start_saver("/s")
    rig.saver_window(proc, START_TIMEOUT)
    end_with_key(rig, proc, key)


def test_tab_does_not_end_the_saver(rig):
    screen = rig.use(24)
    proc = rig.start_saver("/s")
    rig.saver_window(proc, START_TIMEOUT)
    # Only Tab alone: with Shift the Shift key goes down first, and that is a
    # key press of its own that rightly ends the saver.
    screen.key("Tab")
    assert harness.holds_for(proc.alive, SETTLE)
    end_with_key(rig, proc)


def test_mouse_ends_the_saver_only_after_the_grace_period(rig):
    screen = rig.use(24)
    proc = rig.start_saver("/s")
    rig.saver_window(proc, START_TIMEOUT)
    # The window shows only after the set-up has noted its start, so these
    # moves come well inside the grace period.
    shown = time.monotonic()
    for x, y in ((200, 200), (300, 260), (420, 330)):
        screen.move_mouse(x, y)
    assert time.monotonic() - shown < GRACE_MS / 1000 - 0.5, "too slow to move inside the grace period"
    assert harness.holds_for(proc.alive, GRACE_MS / 1000 + 0.3 - (time.monotonic() - shown))
    screen.move_mouse(600, 500)
    assert proc.wait(EXIT_TIMEOUT) == 0


# Button 8 is the first side button (XBUTTON1). A click without movement
# ends the saver at once, also inside the grace that holds back moves.
@pytest.mark.parametrize("button", ["1", "3", "8"])
def test_a_click_ends_the_saver(rig, button):
    screen = rig.use(24)
    proc = rig.start_saver("/s")
    rig.saver_window(proc, START_TIMEOUT)
    screen.run_tool("xdotool", "click", button)
    assert proc.wait(EXIT_TIMEOUT) == 0


RESTART_BOX_TITLE = "Restart now?"


def start_restart_box(rig, *args):
    box = rig.session.start(rig.program("restartbox.exe"), *args)
    harness.wait_for(lambda: "shown" in box.stdout(), START_TIMEOUT, what="the top-most box")
    return box


def test_another_programs_box_in_front_ends_the_saver(rig):
    """An updater's box put in front of the saver ends it, so that the key
    that wakes the screen does not answer a box the user cannot see."""
    screen = rig.use(24)
    proc = rig.start_saver("/s")
    rig.saver_window(proc, START_TIMEOUT)
    # Kept on purpose: the box comes once the grace is over (the next case
    # puts one inside it).
    time.sleep(GRACE_MS / 1000 + 0.2)
    box = start_restart_box(rig)
    assert proc.wait(EXIT_TIMEOUT) == 0
    assert screen.find(RESTART_BOX_TITLE), "the box went with the saver"
    assert "answer" not in box.stdout()


def test_a_box_in_front_within_the_grace_ends_the_saver_after_it(rig):
    rig.use(24)
    # A moment after the saver has shown and taken the foreground, well
    # inside the grace.
    box = rig.session.start(rig.program("restartbox.exe"), "--when-saver-shows", "--delay", "200")
    proc = rig.start_saver("/s")
    harness.wait_for(lambda: "shown" in box.stdout(), START_TIMEOUT, what="the top-most box")
    assert proc.wait(GRACE_MS / 1000 + EXIT_TIMEOUT) == 0


# ---------------------------------------------------------------- the program entry

@pytest.mark.parametrize("arch, language", harness.language_cases())
def test_password_request_is_refused(rig):
    screen = rig.use(24)
    title = rig.texts["refusal_title"]
    proc = rig.start_saver("/a")
    box = screen.wait_window(title, START_TIMEOUT)
    assert rig.box_text(title) == rig.texts["refusal"]
    screen.run_tool("import", "-window", "root", "-crop", f"{box.width + 40}x{box.height + 40}+{box.x - 20}+{box.y - 20}",
                    f"png24:{harness.SHOTS_DIR / rig.shot_name('refusal-box')}.png")
    # No mutex while the box shows: a second request gets its own box.
    second = rig.start_saver("/a")
    harness.wait_for(lambda: len(screen.find(title)) == 2, START_TIMEOUT, what="a second refusal box")
    # Each box is closed with a click on its button, as a user would close the
    # one in front: a key goes to Wine's foreground window, which without a
    # window manager need not follow to the box left behind when the first
    # one goes.
    for remaining in (1, 0):
        button = next(r for r in rig.probe(title) if r["kind"] == "child" and r["cls"].lower() == "button")
        left, top, right, bottom = button["rect"]
        screen.run_tool("xdotool", "mousemove", str((left + right) // 2), str((top + bottom) // 2), "click", "1")
        harness.wait_for(lambda: len(screen.find(title)) == remaining, EXIT_TIMEOUT,
                         what=f"a refusal box to close ({remaining} left)")
    assert proc.wait(EXIT_TIMEOUT) == 0
    assert second.wait(EXIT_TIMEOUT) == 0


@pytest.mark.parametrize("switch", ["/s", "/a", "/c", "/p 0"])
def test_second_instance_beside_a_running_saver_shows_nothing(rig, switch):
    screen = rig.use(24)
    first = rig.start_saver("/s")
    rig.saver_window(first, START_TIMEOUT)
    before = {w.id for w in screen.windows()}
    second = rig.start_saver(*switch.split())
    appeared = set()
    deadline = time.monotonic() + EXIT_TIMEOUT
    while second.alive() and time.monotonic() < deadline:
        appeared |= {w.id for w in screen.windows()} - before
        time.sleep(0.02)
    assert second.wait(0.1) == 0
    assert appeared == set(), [w for w in screen.windows() if w.id in appeared]
    assert first.alive()
    end_with_key(rig, first)


def test_preview_stopped_by_its_setting_ends_at_once(rig):
    rig.use(24)
    rig.session.reg_set("StopSampleMode", "1")
    # Without the setting, "/p" without a handle would stop on an error box.
    code, _ = rig.session.run(rig.scr, "/p", timeout=EXIT_TIMEOUT + START_TIMEOUT)
    assert code == 0


@pytest.mark.parametrize("arch, language", harness.language_cases())
def test_preview_without_a_handle_ends_on_the_last_chance_box(rig):
    screen = rig.use(24)
    title = rig.texts["last_chance_title"]
    proc = rig.start_saver("/p")
    box = screen.wait_window(title, START_TIMEOUT)
    assert rig.box_text(title).endswith(rig.texts["not_an_integer"].format("") + ".")
    assert not screen.find(SAVER_TITLE)
    screen.key_to(box, "Return")
    assert proc.wait(EXIT_TIMEOUT) == 1


@pytest.mark.parametrize("arch, language", harness.language_cases())
def test_wrong_registry_type_shows_the_error_box_then_ends(rig):
    screen = rig.use(24)
    rig.session.reg_set("FPS", "40", kind="REG_DWORD")
    proc = rig.start_saver("/s")
    box = screen.wait_window(SAVER_TITLE, START_TIMEOUT, lambda w: not screen.covers_screen(w))
    assert rig.box_text(SAVER_TITLE) == rig.texts["type_error"].format("FPS") + "."
    screen.run_tool("import", "-window", "root", "-crop", f"{box.width + 40}x{box.height + 40}+{box.x - 20}+{box.y - 20}",
                    f"png24:{harness.SHOTS_DIR / rig.shot_name('type-error-box')}.png")
    screen.key_to(box, "Return")
    assert proc.wait(EXIT_TIMEOUT) == 0


# ---------------------------------------------------------------- the preview

def start_host(rig, *extra):
    host = rig.session.start(rig.program("host.exe"), "320", "240", "--at", "100", "100", *extra)
    handle = int(host.stdout_line(START_TIMEOUT))
    rig.screen.wait_window(harness.HOST_TITLE, START_TIMEOUT)
    return host, handle


def test_preview_draws_inside_the_host_and_ignores_input(rig):
    screen = rig.use(24)
    host, handle = start_host(rig)
    inside = (100, 100, 320, 240)
    proc = rig.start_saver("/p", str(handle))
    # A borderless child of the host's window, over all of it.
    def preview():
        rows = [r for r in rig.probe(harness.HOST_TITLE) if r["kind"] == "child" and r["text"] == SAVER_TITLE]
        return rows[0] if rows else None
    child = harness.wait_for(preview, START_TIMEOUT, interval=0.2, what="the preview window in the host")
    assert child["rect"] == (100, 100, 420, 340)
    assert child["style"] & WS_CHILD and not child["style"] & (WS_POPUP | WS_BORDER | WS_CAPTION)
    assert not screen.find(SAVER_TITLE), "the preview opened a top-level window"
    # The preview's desktop copy holds the host's own window too, so its
    # colour (as 5-6-5 gives it) may come back inside the picture.
    def foreign(colours):
        return {c for c in rig.foreign_colours(colours) if harness.to_565(c) != harness.to_565(HOST_COLOUR)}
    def filled(shot):
        colours = shot.colours(*inside)
        return HOST_COLOUR not in colours and len(rig.desktop_like(colours)) >= 3
    first = rig.shot_until("preview", filled, START_TIMEOUT, "the preview filling the host")
    assert foreign(first.colours(*inside)) == set(), f"see {first.path}"
    later = rig.shot_until("preview-later", lambda shot: shot.pixels(*inside) != first.pixels(*inside), 5,
                           "the preview to move")
    assert foreign(later.colours(*inside)) == set(), f"see {later.path}"
    # Nothing is drawn outside the host.
    outside = screen.screenshot(rig.shot_name("preview-outside"))
    assert outside.colours(0, 0, 1024, 100) <= screen.desktop_colours
    assert outside.colours(0, 340, 1024, 428) <= screen.desktop_colours
    # Keys the host hands on and mouse moves over the preview change nothing.
    host_window = screen.find(harness.HOST_TITLE)[0]
    screen.key_to(host_window, "a")
    screen.key_to(host_window, "Escape")
    harness.wait_for(lambda: host.stdout().count("key ") >= 2, EXIT_TIMEOUT, what="the host to pass the keys on")
    # Kept on purpose: the mouse comes after the grace, when it would end a
    # full-screen saver, to show that it does not end the preview.
    time.sleep(GRACE_MS / 1000)
    screen.move_mouse(150, 150)
    screen.move_mouse(250, 250)
    screen.run_tool("xdotool", "click", "1")
    assert harness.holds_for(proc.alive, SETTLE)
    assert host.alive()


def test_preview_ends_when_the_host_window_goes(rig):
    rig.use(24)
    host, handle = start_host(rig, "--destroy-after", "2")
    proc = rig.start_saver("/p", str(handle))
    harness.wait_for(lambda: "destroyed" in host.stdout(), START_TIMEOUT, what="the host to destroy its window")
    assert proc.wait(EXIT_TIMEOUT) == 0
