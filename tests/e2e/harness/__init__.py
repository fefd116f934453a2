"""The end-to-end harness: runs the real ROLLIMAR.scr under Wine on a private
Xvfb and looks at it from outside, the way a user would see it. The end-to-end
tests, the soak run and the saver measurement import it.

One Wine prefix and one persistent wineserver serve a whole run; every
display (depth and size) is its own Xvfb. Wine's explorer binds the display
settings of the server's first display, so the server is restarted whenever
the tests move to another display. Everything started here is stopped by its
process id, also when a test fails.

  processes  stopping processes, their CPU time and memory
  images     screenshots as pixels, the desktop picture, its colours
  xserver    the private Xvfb servers, their windows and XTEST input,
             nested servers of several monitors, and displays that change
             while the saver runs (RandR modes of an Xvfb, outputs of an
             Xorg dummy server)
  wine       the Wine prefix and server, Windows programs, the registry
  rig        what one test works with: a display and one build's programs
  frames     frames counted with X DAMAGE

The X server launcher, wait_for and the 5-6-5 helpers come from testkit
(tests/testkit), which the X11 suite shares.
"""

import pathlib
import sys

# testkit sits beside the suites, in tests/; the harness is also imported
# from outside pytest (the soak run, bench/measure_saver, the release tests).
_TESTS = str(pathlib.Path(__file__).resolve().parents[2])
if _TESTS not in sys.path:
    sys.path.insert(0, _TESTS)

from testkit import holds_for, to_565, wait_for  # noqa: E402

from .frames import GAP_MS, FrameCounter, frames_per_second, key_to_gone, saver_window_anywhere  # noqa: E402
from .images import (BLACK, BROWN, HOST_COLOUR, PURE_COLOURS, Image, desktop_colours_for,  # noqa: E402
                     make_desktop_picture)
from .paths import ARCHES, ROOT, SHOTS_DIR, artifact  # noqa: E402
from .processes import HarnessError, cpu_seconds, memory_kib, pid_alive, stop_pid  # noqa: E402
from .rig import (HOST_TITLE, LAST_CHANCE_TITLE, REFUSAL_TITLE, SAVER_TITLE, TEXTS, WAIT_NOTICE_TITLE,  # noqa: E402
                  Displays, Rig, language_cases)
from .wine import (FOLDER_KEY, LANGUAGE_ENV, OPTIONS_TITLE, SECTION_KEY, SECTION_SUBKEY, WineSession,  # noqa: E402
                   WinProcess, dialog_state, probe_texts, reg_export, settings_export,
                   worker_prefix)
from .xserver import DummyServer, NestedServer, ResizableServer, XServer, XWindow  # noqa: E402

__all__ = [
    "ARCHES", "BLACK", "BROWN", "DummyServer", "FOLDER_KEY", "GAP_MS", "HOST_COLOUR", "HOST_TITLE", "LANGUAGE_ENV",
    "LAST_CHANCE_TITLE", "NestedServer", "OPTIONS_TITLE", "PURE_COLOURS", "REFUSAL_TITLE", "ROOT", "ResizableServer",
    "SAVER_TITLE", "SECTION_KEY", "SECTION_SUBKEY", "SHOTS_DIR", "TEXTS", "WAIT_NOTICE_TITLE", "Displays",
    "FrameCounter", "HarnessError", "Image", "Rig", "WinProcess",
    "WineSession", "XServer", "XWindow", "artifact", "cpu_seconds", "desktop_colours_for", "dialog_state",
    "frames_per_second", "holds_for", "key_to_gone", "saver_window_anywhere", "language_cases", "make_desktop_picture", "memory_kib", "pid_alive", "probe_texts",
    "reg_export", "settings_export", "stop_pid", "to_565", "wait_for", "worker_prefix",
]
