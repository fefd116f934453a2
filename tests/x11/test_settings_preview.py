"""rollimar in the preview of the X11 screen-saver daemon's settings program,
installed as a user installs it: `xscreensaver-settings` runs the programs
line with `--window-id` and XSCREENSAVER_WINDOW naming its preview box, a
child of its dialog; the preview shows the desktop's published wallpaper
rotozoomed, not the box's own black, and the list names it "ROLLIMAR Saver"
through the line's label. The screenshot of the dialog is kept for the
docs."""

import os
import signal
import subprocess

import pytest

import xharness
from test_daemon import DESKTOP_COLOURS, USER, Daemon, ensure_user, foreign_programs, our_programs, processes_of
from test_daemon import package  # noqa: F401 (the fixture that installs the package)

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="installs the package and makes a user: needs root")

# Besides the daemon's own programs and ours: the settings program in a
# session bus of its own (its toolkit asks for one; the accessibility bus is
# left out).
ALLOWED = {"xscreensaver", "xscreensaver-gfx", "xscreensaver-systemd", "xscreensaver-getimage", "rollimar", "sh",
           "env", "xscreensaver-settings", "dbus-run-session", "dbus-daemon"}

SETTINGS = """\
mode:		one
selected:	0
timeout:	0:30:00
cycle:		0:00:00
lock:		False
splash:		False
dpmsEnabled:	False
grabDesktopImages:	True
programs:	\\
	"ROLLIMAR Saver"	rollimar --root		\\n\\

"""


def test_the_settings_programs_preview_shows_the_wallpaper(servers, package):  # noqa: F811
    user = ensure_user()
    server = servers(24)
    wallpaper = set(server.set_desktop(tile=24, colours=DESKTOP_COLOURS, wallpaper=True))
    daemon = Daemon(server, user, True)
    (daemon.home / ".xscreensaver").write_text(SETTINGS)
    log = open(daemon.home / "settings.log", "wb")
    settings = subprocess.Popen(
        ["runuser", "-u", USER, "--", "env", f"HOME={daemon.home}", f"DISPLAY={server.name}",
         "PATH=/usr/local/bin:/usr/bin:/bin", "NO_AT_BRIDGE=1", "dbus-run-session", "--", "xscreensaver-settings"],
        stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        ours = xharness.wait_for(lambda: our_programs(user.pw_uid), xharness.DRAW_TIMEOUT,
                                 what="rollimar in the preview")
        _, _, _, argv, environ = ours[0]
        box = int(argv[argv.index("--window-id") + 1], 16)
        assert int(environ["XSCREENSAVER_WINDOW"], 16) == box, argv

        window = server.display.create_resource_object("window", box)
        geometry = window.get_geometry()

        def picture():
            shown = [p for row in server.pixels(window, 0, 0, geometry.width, geometry.height) for p in row]
            return shown if sum(1 for p in shown if p in wallpaper) > 0.5 * len(shown) else None
        seen = [xharness.wait_for(picture, xharness.DRAW_TIMEOUT, what="the wallpaper rotozoomed in the preview")]

        def moved_on():
            # A few dozen frames in, the picture has turned for the docs.
            shown = picture()
            if shown is not None and shown != seen[-1]:
                seen.append(shown)
            return len(seen) > 100
        xharness.wait_for(moved_on, 30, what="the preview to move")
        server.screenshot(xharness.SHOTS_DIR / "x11-settings-preview.png")
        assert not foreign_programs(user.pw_uid, ALLOWED), foreign_programs(user.pw_uid, ALLOWED)
    finally:
        if settings.poll() is None:
            os.killpg(settings.pid, signal.SIGKILL)
            settings.wait()
        for pid, *_ in our_programs(user.pw_uid):
            os.kill(pid, signal.SIGKILL)
        log.close()
        daemon.stop()
        # Nothing the settings program started outlives the test: the user
        # is the test's own.
        for pid, *_ in processes_of(user.pw_uid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        server.root.delete_property(server.display.intern_atom("_XROOTPMAP_ID"))
        server.display.sync()
