"""The two roads of frames to the screen, GDI and Direct3D 11 (which runs
here on Wine over Mesa's software renderer): forced, Direct3D shows what GDI
shows, pixel for pixel; a Direct3D failure at its set-up or during the run
hands over to GDI without a gap; and `auto` keeps GDI on this renderer.

ROLLIMAR_STILL_AFTER=N gives the run a fixed seed and stops its picture
after N frames, so both roads show the same frame. The saver names its road
through OutputDebugString, which Wine prints as a warning of its seh
channel."""

import time

import pytest

import harness

START_TIMEOUT = 30
EXIT_TIMEOUT = 10
STILL_AFTER = "3"
# The frame period at the lowest cap, 20 fps.
FRAME_PERIOD_MS = 1000 / 20
# Frames shown before the timing of a hand-over begins: 0.7 s at 20 fps.
WARM_UP_FRAMES = 14
# The mouse grace after the start, and a margin.
GRACE_S = 1.5 + 0.5
LOGGING = {"WINEDEBUG": "-all,warn+seh"}


def log_line(proc, text, timeout):
    """Waits until the saver's debug output holds `text`; returns that output."""
    def found():
        log = proc.stderr_path.read_bytes().decode("utf-8", "replace")
        return log if text in log else None
    return harness.wait_for(found, timeout, interval=0.1, what=f"the saver to log {text!r}")


def still_picture(rig, presenter, name):
    """The screen once the saver on `presenter` shows its still frame (two
    screenshots alike, not the desktop), and the saver's log."""
    env = dict(LOGGING, ROLLIMAR_PRESENTER=presenter, ROLLIMAR_STILL_AFTER=STILL_AFTER)
    proc = rig.start_saver("/s", env=env)
    rig.saver_window(proc, START_TIMEOUT)
    last = [None]
    def still(shot):
        alike = last[0] is not None and shot.rgb == last[0].rgb and shot.rgb != rig.screen.desktop_rgb
        last[0] = shot
        return alike and len(rig.desktop_like(shot.colours())) >= 2
    shot = rig.shot_until(f"{name}-{presenter}", still, 30, f"the still frame by {presenter}")
    log = proc.stderr_path.read_bytes().decode("utf-8", "replace")
    rig.screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0
    return shot, log


def check_same_pictures(rig, name, heads=None):
    """Both roads show the same still frame: on the whole screen, or on each
    of `heads` (a nested server's root outside its monitors shows leftovers)."""
    gdi, gdi_log = still_picture(rig, "gdi", name)
    assert "frames by GDI, as asked" in gdi_log
    d3d, d3d_log = still_picture(rig, "direct3d", name)
    assert "frames by Direct3D 11, as asked" in d3d_log, d3d_log[-2000:]
    assert "failed" not in d3d_log, d3d_log[-2000:]
    for head in heads or [(0, 0, gdi.width, gdi.height)]:
        assert d3d.crop(*head).rgb == gdi.crop(*head).rgb, f"at {head} Direct3D shows {d3d.path}, GDI {gdi.path}"


@pytest.mark.parametrize("width,height,full_screen", [
    (1366, 768, True), (1920, 1080, True), (3840, 2160, True), (1920, 1080, False)])
def test_direct3d_shows_what_gdi_shows(rig, width, height, full_screen):
    rig.use(24, width, height)
    if not full_screen:
        rig.session.reg_set("FullScreen", "0")
    check_same_pictures(rig, f"presenter-{width}x{height}-{'full' if full_screen else 'windowed'}")


def test_direct3d_shows_what_gdi_shows_on_two_monitors(rig):
    # Monitors of different sizes, the smaller one left of the primary.
    heads = [(800, 0, 1024, 768), (0, 0, 800, 600)]
    rig.use_layout(heads)
    check_same_pictures(rig, "presenter-two-monitors", heads)


# DAMAGE on the root window reports what its children draw.
ROOT = 0

# The 40th present fails about 2 s into the run, well after the first
# present (whose one-off set-up is no fall-back and is not timed here).
@pytest.mark.alone
@pytest.mark.parametrize("failure", ["create", "present:40"])
def test_direct3d_failure_hands_over_to_gdi_without_a_gap(rig, failure):
    rig.use(24)
    # At the lowest cap: the frame that fails has done its Direct3D work
    # before it is shown by GDI, and here that work is the software
    # renderer's (about 25 ms at this size).
    rig.session.reg_set("FPS", "20")
    env = dict(LOGGING, ROLLIMAR_PRESENTER="direct3d", ROLLIMAR_PRESENTER_FAILURE=failure)
    proc = rig.start_saver("/s", env=env)
    rig.saver_window(proc, START_TIMEOUT)
    # Direct3D draws on a window of its own over the saver's: the frames of
    # both reach the root.
    with harness.FrameCounter(rig.screen.name, ROOT) as counter:
        # The first frames (with Direct3D's one-off set-up) are not timed.
        deadline = time.monotonic() + START_TIMEOUT
        while counter.frames < WARM_UP_FRAMES and time.monotonic() < deadline:
            counter.pump(time.monotonic() + 0.1)
        counter.drain()
        deadline = time.monotonic() + 20
        while "frames by GDI" not in proc.stderr_path.read_bytes().decode("utf-8", "replace"):
            assert time.monotonic() < deadline, "the injected failure was not reported"
            counter.pump(time.monotonic() + 0.1)
        counter.pump(time.monotonic() + 1.5)
        gaps = counter.intervals()
    log = proc.stderr_path.read_bytes().decode("utf-8", "replace")
    assert "Direct3D 11 failed" in log and "injected" in log.lower(), log[-2000:]
    assert proc.alive(), "the saver ended after the failure"
    assert len(gaps) > 15, f"only {len(gaps) + 1} frames reported"
    # Two periods, and on this software renderer the failing frame's own
    # Direct3D work (25 to 45 ms at this size) before GDI shows it: a third.
    # A hand-over that lost the picture leaves no frames or a long gap.
    assert gaps[-1] <= 3 * FRAME_PERIOD_MS, f"a gap of {gaps[-1]} ms between frames"
    shot = rig.wait_drawing(f"presenter-after-{failure.replace(':', '-')}")
    assert rig.foreign_colours(shot.colours()) == set(), f"see {shot.path}"
    rig.screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0


def test_auto_keeps_gdi_on_the_software_renderer(rig):
    rig.use(24)
    proc = rig.start_saver("/s", env=dict(LOGGING))
    rig.saver_window(proc, START_TIMEOUT)
    log = log_line(proc, "the trial kept", 30)
    assert "measuring GDI and Direct3D 11" in log, log[-2000:]
    assert "the trial kept GDI" in log, log[-2000:]
    rig.screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0


def test_the_mouse_ends_the_saver_over_direct3d(rig):
    """Direct3D draws on a child window of the saver's; a move over it still
    reaches the saver."""
    screen = rig.use(24)
    proc = rig.start_saver("/s", env=dict(LOGGING, ROLLIMAR_PRESENTER="direct3d"))
    rig.saver_window(proc, START_TIMEOUT)
    log_line(proc, "frames by Direct3D 11, as asked", 10)
    # Kept on purpose: the mouse ends the saver only after its grace.
    time.sleep(GRACE_S)
    # Two places, so that the pointer moves wherever an earlier test left it.
    screen.move_mouse(300, 260)
    screen.move_mouse(600, 500)
    assert proc.wait(EXIT_TIMEOUT) == 0
    assert "failed" not in proc.stderr_path.read_bytes().decode("utf-8", "replace")


ROADS_KEY = harness.SECTION_KEY + r"\Roads"


def kept_verdicts(rig):
    _, text = rig.session.reg("query", ROADS_KEY, check=False)
    return [line.split("    ")[-1].strip() for line in text.splitlines() if "REG_SZ" in line]


def frame_gaps_until(proc, screen, text, timeout):
    """The times between screen updates (X DAMAGE on the root) from now
    until the saver logs `text`, and 2.5 s more (a wait of two seconds that
    begins with the text must end within them to count)."""
    with harness.FrameCounter(screen.name, ROOT) as counter:
        counter.drain()
        deadline = time.monotonic() + timeout
        while text not in proc.stderr_path.read_bytes().decode("utf-8", "replace"):
            assert time.monotonic() < deadline, f"the saver did not log {text!r}"
            counter.pump(time.monotonic() + 0.1)
        counter.pump(time.monotonic() + 2.5)
        return counter.intervals()


# No wait between screen updates while the trial measures: its Direct3D is
# made and measured in a host process beside GDI's frames, and its surface
# goes without waiting for a window manager (a fault that waits leaves a
# gap of two seconds). Generous for a loaded machine.
LONGEST_GAP_MS = 1000


@pytest.fixture
def managed_windows(rig):
    """Wine's own window management for the saver, as users have it: its
    full-screen windows are handed to a window manager (none runs here)."""
    key = r"HKCU\Software\Wine\AppDefaults\ROLLIMAR.scr\X11 Driver"
    rig.session.reg("delete", key, "/v", "Managed", "/f", check=False)
    yield
    rig.session.reg("add", key, "/v", "Managed", "/d", "N", "/f")


@pytest.mark.alone
def test_the_trial_is_paid_once_for_an_adapter_and_a_layout(rig, managed_windows):
    screen = rig.use(24)
    proc = rig.start_saver("/s", env=dict(LOGGING))
    rig.saver_window(proc, START_TIMEOUT)
    gaps = frame_gaps_until(proc, screen, "the verdict is kept", 30)
    assert gaps and gaps[-1] <= LONGEST_GAP_MS, f"a wait of {gaps[-1] if gaps else '?'} ms between updates"
    screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0
    assert kept_verdicts(rig) == ["gdi"]
    # The next start on the same adapter and layout takes it as it is.
    proc = rig.start_saver("/s", env=dict(LOGGING))
    rig.saver_window(proc, START_TIMEOUT)
    gaps = frame_gaps_until(proc, screen, "frames by GDI, as measured before", 10)
    log = proc.stderr_path.read_bytes().decode("utf-8", "replace")
    assert "measuring" not in log, log[-2000:]
    assert gaps and gaps[-1] <= LONGEST_GAP_MS, f"a wait of {gaps[-1] if gaps else '?'} ms between updates"
    screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0
    # A forced road keeps nothing, and the six settings never see the key.
    rig.session.reg("delete", ROADS_KEY, "/f")
    for road in ("gdi", "direct3d"):
        proc = rig.start_saver("/s", env=dict(LOGGING, ROLLIMAR_PRESENTER=road))
        rig.saver_window(proc, START_TIMEOUT)
        log_line(proc, "as asked", 10)
        screen.key("a")
        assert proc.wait(EXIT_TIMEOUT) == 0
    assert kept_verdicts(rig) == []
    assert rig.session.reg_values() == {}


def test_after_a_direct3d_failure_gdi_keeps_the_rest_of_the_run(rig):
    screen = rig.use_resizable(24, 1024, 768, largest=(1024, 768))
    proc = rig.start_saver("/s", env=dict(LOGGING, ROLLIMAR_PRESENTER="direct3d",
                                          ROLLIMAR_PRESENTER_FAILURE="present:5"))
    rig.saver_window(proc, START_TIMEOUT)
    log_line(proc, "frames by GDI from now on", 20)
    screen.set_size(800, 600)
    log = log_line(proc, "frames by GDI: Direct3D 11 failed earlier in this run", 15)
    # Wine prints each line twice: the string and the exception that carries it.
    assert log.count('OutputDebugStringA "ROLLIMAR Saver: Direct3D 11 failed:') == 1, log[-2000:]
    screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0


def test_the_log_says_why_a_forced_direct3d_is_not_taken(rig):
    screen = rig.use(16)
    proc = rig.start_saver("/s", env=dict(LOGGING, ROLLIMAR_PRESENTER="direct3d"))
    rig.saver_window(proc, START_TIMEOUT)
    log_line(proc, "frames by GDI: Direct3D 11, though asked for, would not show what GDI shows on a screen of "
                   "fewer than 32 bits a pixel", 10)
    screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0


def working_set_after(proc, seconds):
    """The saver's working set (VmRSS, KiB) `seconds` after its window came."""
    pid = harness.wait_for(proc.program_pids, 10, what="the saver's process")[0]
    time.sleep(seconds)
    return harness.memory_kib(pid)["VmRSS"]


# After the verdict the saver should hold what a GDI-forced run holds: the
# trial's Direct3D ran in a host process, which has gone with everything the
# renderer loaded (about 120 MB more here when it stayed in the saver).
MEASURED_AT_S = 8


def test_what_the_trial_loaded_goes_with_its_host(rig):
    screen = rig.use(24)
    proc = rig.start_saver("/s", env=dict(LOGGING))
    rig.saver_window(proc, START_TIMEOUT)
    started = time.monotonic()
    log = log_line(proc, "Direct3D 11 measured in process", 30)
    log = log_line(proc, "the verdict is kept", 30)
    assert "the trial kept GDI" in log, log[-2000:]
    harness.wait_for(lambda: proc.host_pids() == [], 5, what="the Direct3D host to end")
    auto = working_set_after(proc, MEASURED_AT_S - (time.monotonic() - started))
    screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0

    proc = rig.start_saver("/s", env=dict(LOGGING, ROLLIMAR_PRESENTER="gdi"))
    rig.saver_window(proc, START_TIMEOUT)
    forced = working_set_after(proc, MEASURED_AT_S)
    screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0
    assert auto <= forced * 1.15, f"{auto} KiB after the trial, {forced} KiB with GDI forced"


def test_the_host_ends_with_the_saver(rig):
    """A key while the trial measures Direct3D ends the saver and its host."""
    screen = rig.use(24)
    proc = rig.start_saver("/s", env=dict(LOGGING))
    rig.saver_window(proc, START_TIMEOUT)
    hosts = harness.wait_for(proc.host_pids, 30, interval=0.02, what="the trial's Direct3D host")
    screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0
    harness.wait_for(lambda: not any(harness.pid_alive(pid) for pid in hosts), 5, what="the host to end")
