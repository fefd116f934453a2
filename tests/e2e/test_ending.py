"""The desktop is back at once: from a key to the saver's window gone from
the screen, with Wine's own window management (the saver's full-screen
window is handed to a window manager) and no window manager running, and
with Debian's twm. The fault this guards against is Wine waiting two seconds
for a window manager to withdraw the window before it destroys it; the bound
is generous for a loaded machine."""

import subprocess
import time

import pytest
from Xlib import display as xdisplay

import harness

START_TIMEOUT = 30
EXIT_TIMEOUT = 10
GONE_WITHIN_S = 1.2
WINDOW_MODE_KEY = r"HKCU\Software\Wine\AppDefaults\ROLLIMAR.scr\X11 Driver"


@pytest.mark.alone
@pytest.mark.parametrize("window_manager", [None, "twm"])
def test_a_key_takes_the_saver_off_the_screen_at_once(rig, window_manager):
    screen = rig.use(24)
    rig.session.reg("delete", WINDOW_MODE_KEY, "/v", "Managed", "/f", check=False)
    manager = None
    conn = xdisplay.Display(screen.name)
    try:
        if window_manager:
            manager = subprocess.Popen([window_manager, "-display", screen.name], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            # twm takes the root's redirection once it runs.
            time.sleep(0.5)
        proc = rig.start_saver("/s")
        window = harness.saver_window_anywhere(conn, harness.SAVER_TITLE, START_TIMEOUT)
        # Past the start, so that the key meets a running saver.
        assert harness.holds_for(proc.alive, 1.0), "the saver ended by itself"
        gone = harness.key_to_gone(conn, window, EXIT_TIMEOUT)
        assert proc.wait(EXIT_TIMEOUT) == 0
        assert gone <= GONE_WITHIN_S, f"the window went {gone:.2f} s after the key"
    finally:
        conn.close()
        if manager:
            manager.terminate()
            manager.wait()
        rig.session.reg("add", WINDOW_MODE_KEY, "/v", "Managed", "/d", "N", "/f")
