"""End-to-end tests of the saver and the options dialog in hostile
surroundings: a screen smaller than the frame, a palette display with
averaging asked for, a preview handle that names no window, the settings'
key deleted under the open dialog, and a value of a megabyte. Each case must
run or end cleanly, and afterwards the registry must hold every setting it
held before (or, after OK, the six values the dialog showed)."""

import time

import pytest

import harness
from harness import BLACK, FOLDER_KEY, SECTION_KEY, WAIT_NOTICE_TITLE, wait_for

START_TIMEOUT = 30
EXIT_TIMEOUT = 10
RED, BLUE = 0xFF0000, 0x0000FF

def stored(rig):
    """The section's values as {name: text}; every one must be REG_SZ."""
    values = rig.session.reg_values()
    assert all(kind == "REG_SZ" for kind, _ in values.values()), {n: k for n, (k, _) in values.items()}
    return {name: data for name, (_, data) in values.items()}


def store(rig, **values):
    for name, text in values.items():
        rig.session.reg_set(name, text)


def run_saver_and_end_it(rig, name, check_picture):
    """Starts the saver, hands its first drawn screenshot to check_picture,
    waits for the picture to move, then ends the saver with a key; the
    registry must not change on the way."""
    before = harness.settings_export(rig.session)
    proc = rig.start_saver("/s")
    rig.saver_window(proc, START_TIMEOUT)
    first = rig.wait_drawing(name)
    check_picture(first)
    rig.shot_until(name + "-later", lambda shot: shot.rgb != first.rgb, 5, "the picture to change")
    rig.screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0
    assert harness.settings_export(rig.session) == before, "the saver changed the stored settings"


# ---------------------------------------------------------------- a screen smaller than the frame

def and_combinations_565(colours):
    """The 5-6-5 values that AND-ing any of colours together can give. A
    StretchBlt that shrinks keeps the system's default mode, BLACKONWHITE,
    which ANDs the pixels it drops into the ones it keeps."""
    found = {harness.to_565(c) for c in colours}
    while True:
        more = {a & b for a in found for b in found} - found
        if not more:
            return found
        found |= more


def test_screen_smaller_than_the_frame(rig):
    """A 640x480 frame on a 320x240 screen: stretched, it shrinks onto the
    screen with its border on all four edges; at its own size it stays at
    (0, 0) and runs off the right and bottom edges."""
    screen = rig.use(24, 320, 240)
    store(rig, Width="640", FPS="50")
    shrunk = and_combinations_565(screen.desktop_colours | {BLACK})

    def whole_frame_on_screen(shot):
        assert (shot.width, shot.height) == (320, 240)
        for edge in ((0, 0, 320, 1), (0, 239, 320, 1), (0, 0, 1, 240), (319, 0, 1, 240)):
            assert shot.colours(*edge) == {BLACK}, f"edge {edge} not black, see {shot.path}"
        foreign = {c for c in shot.colours() if harness.to_565(c) not in shrunk}
        assert foreign == set(), f"see {shot.path}"

    run_saver_and_end_it(rig, "small-screen-full", whole_frame_on_screen)

    rig.session.reg_set("FullScreen", "0")

    def frame_at_the_origin(shot):
        # The frame's two-pixel border shows on the left and at the top only.
        assert shot.non_black_box() == (2, 2, 318, 238), f"see {shot.path}"
        assert rig.foreign_colours(shot.colours()) == set(), f"see {shot.path}"

    run_saver_and_end_it(rig, "small-screen-windowed", frame_at_the_origin)
    assert stored(rig) == {"Width": "640", "FPS": "50", "FullScreen": "0"}


# ---------------------------------------------------------------- a palette display with averaging asked for

@pytest.fixture
def checkerboard_desktop(rig):
    """An 8-bit 800x600 display whose desktop is a checkerboard of one-pixel
    red and blue squares: picking single pixels gives red and blue only,
    while any average of neighbours gives a third colour. The display's usual
    picture comes back afterwards."""
    screen = rig.use(8, 800, 600)
    path = harness.SHOTS_DIR / "desktop-checkerboard-800x600.png"
    screen.run_tool("convert", "-size", "800x600", "pattern:gray50", "-fill", "#FF0000", "-opaque", "white",
                    "-fill", "#0000FF", "-opaque", "black", f"png24:{path}")
    screen.run_tool("display", "-window", "root", str(path), check=False)
    try:
        shown = screen.screenshot("desktop-checkerboard-800x600x8")
        if shown.colours() != {RED, BLUE}:
            raise harness.HarnessError(f"the checkerboard shows {sorted(map(hex, shown.colours()))}")
        # The checkerboard is the desktop now: a screenshot that still shows
        # it is not yet the saver's drawing.
        screen.desktop_rgb = shown.rgb
        screen.desktop_colours = shown.colours()
        yield screen
    finally:
        rig.session.kill_all()
        screen.put_desktop()


def test_palette_display_samples_single_pixels_despite_resample(rig, checkerboard_desktop):
    screen = checkerboard_desktop
    store(rig, Resample="1")
    before = harness.reg_export(rig.session)
    proc = rig.start_saver("/s")
    notice_seen = False

    def up():
        nonlocal notice_seen
        notice_seen |= bool(screen.find(WAIT_NOTICE_TITLE))
        return rig.saver_window(proc, 0.01) if screen.find(harness.SAVER_TITLE, screen.covers_screen) else None
    wait_for(up, START_TIMEOUT, interval=0.005, what="the saver window")
    assert not notice_seen, "the wait notice showed on a palette display"
    # The saver's palette changes how the desktop looks before the first
    # frame is drawn, and the window is black before it: the frame is there
    # once its black border shows beside two other colours.
    def drawn(shot):
        colours = shot.colours()
        return BLACK in colours and len(colours - {BLACK}) >= 2
    first = rig.shot_until("palette-checkerboard", drawn, 10, "the saver drawing (palette-checkerboard)")
    later = rig.shot_until("palette-checkerboard-later", lambda shot: shot.rgb != first.rgb, 5,
                           "the picture to change")
    for shot in (first, later):
        assert shot.colours() == {RED, BLUE, BLACK}, f"{sorted(map(hex, shot.colours()))}, see {shot.path}"
    screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0
    assert harness.reg_export(rig.session) == before


# ---------------------------------------------------------------- a preview handle that names no window

def closed_host_handle(rig):
    """The handle of a preview host's window that has been closed since."""
    host = rig.session.start(rig.program("host.exe"), "320", "240")
    handle = host.stdout_line(START_TIMEOUT)
    rig.screen.wait_window(harness.HOST_TITLE, START_TIMEOUT)
    host.kill()
    wait_for(lambda: not rig.screen.find(harness.HOST_TITLE), EXIT_TIMEOUT, what="the host window to go")
    return handle


@pytest.mark.parametrize("handle", [lambda rig: "1", closed_host_handle], ids=["never a window", "closed host"])
def test_preview_into_no_window_ends_quietly(rig, handle):
    screen = rig.use(24)
    store(rig, Width="320", FPS="25")
    number = handle(rig)
    before_windows = {w.id for w in screen.windows()}
    before = harness.reg_export(rig.session)
    proc = rig.start_saver("/p", number)
    appeared = set()
    deadline = time.monotonic() + START_TIMEOUT
    while proc.alive() and time.monotonic() < deadline:
        appeared |= {w.id for w in screen.windows()} - before_windows
        time.sleep(0.02)
    assert proc.wait(0.1) == 0
    assert appeared == set(), [w for w in screen.windows() if w.id in appeared]
    assert harness.reg_export(rig.session) == before


# ---------------------------------------------------------------- the options dialog

# The dialog's controls in creation order, as dialogstate.exe lists them.
CONTROLS = ("GOption", "LWidth", "TBWidth", "LWidthInspect", "LFPS", "TBFPS", "LFPSInspect", "CFullScreen",
            "CShowFPS", "CResample", "CStopSampleMode", "BOk", "BCancel")
CHECK_BOXES = ("CFullScreen", "CShowFPS", "CResample", "CStopSampleMode")


def open_dialog(rig):
    """Starts the options dialog and returns (process, what it shows) once it
    is up with the focus on its first track bar, ready for keys."""
    proc = rig.start_saver("/c")

    def shown():
        if not proc.alive():
            raise AssertionError(f"the dialog ended with exit code {proc.returncode}")
        state = harness.dialog_state(rig.session, rig.program("dialogstate.exe"))
        if state is None or not state["active"] or len(state["controls"]) != len(CONTROLS):
            return None
        controls = dict(zip(CONTROLS, state["controls"]))
        if state["focus"] != controls["TBWidth"]["id"]:
            return None
        return {"Width": controls["LWidthInspect"]["text"], "FPS": controls["LFPSInspect"]["text"],
                **{name: controls[name]["checked"] for name in CHECK_BOXES}}
    return proc, wait_for(shown, START_TIMEOUT, interval=0.2, what="the options dialog")


SHOWN_SETTINGS = {"FPS": "45", "FullScreen": "0", "Resample": "1", "ShowFPS": "1", "StopSampleMode": "0",
                  "Width": "560"}


@pytest.mark.parametrize("deleted", [SECTION_KEY, FOLDER_KEY], ids=["section", "folder"])
def test_ok_stores_all_six_values_again_after_the_key_went(rig, deleted):
    rig.use(24)
    store(rig, **SHOWN_SETTINGS)
    proc, shows = open_dialog(rig)
    assert shows == {"Width": "560x420", "FPS": "45 FPS", "CFullScreen": 0, "CShowFPS": 1, "CResample": 1,
                     "CStopSampleMode": 0}
    rig.session.reg("delete", deleted, "/f")
    assert rig.session.reg_values() == {}
    rig.screen.key("Return")
    assert proc.wait(EXIT_TIMEOUT) == 0
    assert stored(rig) == SHOWN_SETTINGS


# ---------------------------------------------------------------- a value of a megabyte

MEBI = 1 << 20


@pytest.mark.alone
@pytest.mark.parametrize("unit", ["7", "abc"], ids=["digits", "letters"])
def test_megabyte_value_reads_as_the_default(rig, unit):
    """A REG_SZ "FPS" of 1 MiB characters: too long to be a number, so the
    saver and the dialog take the default 35; the other values still count."""
    rig.use(24)
    others = {"FullScreen": "0", "Resample": "0", "ShowFPS": "0", "StopSampleMode": "1", "Width": "480"}
    store(rig, **others)
    rig.set_value("FPS", "REG_SZ", f"repeat:{MEBI}:{unit}")
    assert len(stored(rig)["FPS"]) == MEBI

    before = harness.settings_export(rig.session)
    proc = rig.start_saver("/s")
    window = rig.saver_window(proc, START_TIMEOUT)
    shot = rig.wait_drawing(f"megabyte-{'digits' if unit.isdigit() else 'letters'}")
    # Width 480 and FullScreen 0: the 476x356 inside of the frame on black.
    box = shot.non_black_box()
    assert box is not None and box[2:] == (476, 356), f"frame box {box}, see {shot.path}"
    # The default cap of 35 (a 28 ms period), well apart from 20 and 50.
    rate = harness.frames_per_second(rig.screen.name, window.id, 3)
    assert 27 <= rate <= 40, f"{rate:.1f} frames per second"
    rig.screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0
    assert harness.settings_export(rig.session) == before

    proc, shows = open_dialog(rig)
    assert shows == {"Width": "480x360", "FPS": "35 FPS", "CFullScreen": 0, "CShowFPS": 0, "CResample": 0,
                     "CStopSampleMode": 1}
    rig.screen.key("Return")
    assert proc.wait(EXIT_TIMEOUT) == 0
    assert stored(rig) == dict(others, FPS="35")
