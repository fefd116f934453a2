"""rollimar under the real MATE screen saver, installed the way a user
installs it: the package goes in with apt and brings the daemon's theme
entry; the daemon runs as an ordinary user in a D-Bus session of the test's
own, with the theme chosen through its settings as its preferences program
chooses it. `mate-screensaver-command --activate` brings our program up on
the daemon's window drawing the rotozoomed desktop (its wallpaper: that
daemon saves no desktop picture), and `--deactivate` ends it. The
preferences program shows it in its small preview. Only the daemon, its
session services and our program run; the test checks that no other
program of that desktop is started."""

import os
import pathlib
import pwd
import shutil
import signal
import subprocess
import tempfile

import pytest

import xharness
import test_daemon as daemon_test
from test_daemon import DESKTOP_COLOURS, INSTALLED, our_programs, package, processes_of  # noqa: F401 (package is a fixture)

USER = "rollimar-mate"
THEME = "screensavers-rollimar"
# What may run as the daemon's user: the session bus and its settings
# service, the daemon, its preferences program, the shell of the session
# script, and ours.
ALLOWED = {"runuser", "env", "sh", "dbus-run-session", "dbus-daemon", "dconf-service", "mate-screensaver",
           "mate-screensaver-preferences", "rollimar"}
SESSION = f"""\
echo "$DBUS_SESSION_BUS_ADDRESS" >"$HOME/bus.new" && mv "$HOME/bus.new" "$HOME/bus"
gsettings set org.mate.screensaver mode single
gsettings set org.mate.screensaver themes "['{THEME}']"
gsettings set org.mate.screensaver lock-enabled false
gsettings set org.mate.screensaver idle-activation-enabled false
exec mate-screensaver --no-daemon --debug
"""

pytestmark = [
    pytest.mark.skipif(os.geteuid() != 0, reason="installs the package and makes a user: needs root"),
    pytest.mark.skipif(shutil.which("mate-screensaver") is None,
                       reason="the MATE screen saver is not installed (tools/setup installs it)"),
]


def ensure_user():
    try:
        pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", USER],
                       check=True)
    return pwd.getpwnam(USER)


class MateDaemon:
    """The daemon in a session bus of its own, as the user, with the
    desktop named in XDG_CURRENT_DESKTOP as a MATE session names it."""

    def __init__(self, server, user):
        self.server, self.user = server, user
        self.home = pathlib.Path(tempfile.mkdtemp(prefix="rollimar-mate-home."))
        (self.home / "session").write_text(SESSION)
        os.chown(self.home, user.pw_uid, user.pw_gid)
        self.env = [f"HOME={self.home}", f"XDG_CONFIG_HOME={self.home}/.config", f"DISPLAY={server.name}",
                    "PATH=/usr/local/bin:/usr/bin:/bin", "XDG_CURRENT_DESKTOP=MATE",
                    # No accessibility bus: nothing of the session but the daemon runs.
                    "NO_AT_BRIDGE=1"]
        self.log = open(self.home / "daemon.log", "wb")
        self.started = []
        self.process = subprocess.Popen(["runuser", "-u", USER, "--", "env", "-i", *self.env, "dbus-run-session",
                                         "--", "sh", str(self.home / "session")],
                                        stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        bus = self.home / "bus"
        xharness.wait_for(bus.exists, 10, interval=0.05, what="the session bus")
        self.env.append(f"DBUS_SESSION_BUS_ADDRESS={bus.read_text().strip()}")
        # Asked before it owns its name, the bus would start another daemon.
        xharness.wait_for(self.owns_its_name, 15, interval=0.1, what="the daemon on the session bus")

    def run(self, *argv, timeout=10):
        return subprocess.run(["runuser", "-u", USER, "--", "env", "-i", *self.env, *argv], capture_output=True,
                              text=True, timeout=timeout)

    def owns_its_name(self):
        result = self.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.mate.ScreenSaver")
        return "boolean true" in result.stdout

    def command(self, *args):
        return self.run("mate-screensaver-command", *args)

    def start(self, *argv):
        """A program of the session, as the user, ended by stop()."""
        started = subprocess.Popen(["runuser", "-u", USER, "--", "env", "-i", *self.env, *argv], stdout=self.log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        self.started.append(started)
        return started

    def log_text(self):
        return (self.home / "daemon.log").read_text(errors="replace")

    def stop(self):
        for process in [*self.started, self.process]:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
        # The bus's settings service may outlive the bus by a moment.
        xharness.wait_for(lambda: not processes_of(self.user.pw_uid), 5, what="the session's programs to end")
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)


def foreign_programs(uid):
    return daemon_test.foreign_programs(uid, ALLOWED)


def desktop_share(server, window, desktop):
    """The pixels of a window, and how many of them show the desktop."""
    geometry = window.get_geometry()
    shown = [p for row in server.pixels(window, 0, 0, geometry.width, geometry.height) for p in row]
    return shown, sum(1 for p in shown if p in desktop)


def mostly_desktop(share):
    shown, on_desktop = share
    return on_desktop > 0.5 * len(shown)


@pytest.fixture
def session(package):
    user = ensure_user()
    # A server of each test's own: the daemon leaves its mark on the server.
    server = xharness.Xvfb(800, 600, 24)
    try:
        desktop = set(server.set_desktop(tile=20, colours=DESKTOP_COLOURS, wallpaper=True))
        daemon = MateDaemon(server, user)
        try:
            yield server, desktop, daemon
        finally:
            daemon.stop()
    finally:
        server.stop()


def test_the_mate_daemon_runs_rollimar_on_its_window_and_stops_it(session):
    server, desktop, daemon = session
    uid = daemon.user.pw_uid
    assert daemon.command("--activate").returncode == 0
    ours = xharness.wait_for(lambda: our_programs(uid), 10, what="rollimar under the MATE daemon")
    pid, _, _, argv, environ = ours[0]
    assert argv[1:] == ["--root"]
    assert f"Setting command for job: '{INSTALLED} --root'" in daemon.log_text()
    window = server.display.create_resource_object("window", int(environ["XSCREENSAVER_WINDOW"], 16))
    assert window.query_tree().parent != server.root, "the daemon's window is top-level: not the case this tests"

    # The rotozoomed desktop fills the daemon's window, and moves.
    first, on_desktop = xharness.poll(lambda: desktop_share(server, window, desktop), mostly_desktop,
                                      xharness.DRAW_TIMEOUT)
    server.screenshot(xharness.SHOTS_DIR / "rollimar-under-the-mate-daemon.png")
    assert on_desktop > 0.5 * len(first), f"only {on_desktop} of {len(first)} pixels show the desktop"
    xharness.wait_for(lambda: desktop_share(server, window, desktop)[0] != first, 3, interval=0.1,
                      what="the picture to move")
    assert not foreign_programs(uid), foreign_programs(uid)

    assert daemon.command("--deactivate").returncode == 0
    xharness.wait_for(lambda: not any(p[0] == pid for p in processes_of(uid)), 5,
                      what="rollimar to end after --deactivate")
    assert "is inactive" in daemon.command("--query").stdout


def test_the_preferences_preview_shows_rollimar_in_its_small_window(session):
    server, desktop, daemon = session
    uid = daemon.user.pw_uid
    preferences = daemon.start("mate-screensaver-preferences")
    ours = xharness.wait_for(lambda: our_programs(uid), 15, what="rollimar in the preferences' preview")
    pid, _, _, argv, environ = ours[0]
    assert argv[1:] == ["--root"]
    window = server.display.create_resource_object("window", int(environ["XSCREENSAVER_WINDOW"], 16))
    # Its program starts while the window is still 1x1 off the screen; the
    # preview is laid out a moment later.
    geometry = xharness.wait_for(lambda: (g := window.get_geometry()).width > 1 and g, 5, what="the preview's size")
    assert geometry.width * geometry.height < server.width * server.height // 2, geometry

    first, on_desktop = xharness.poll(lambda: desktop_share(server, window, desktop), mostly_desktop,
                                      xharness.DRAW_TIMEOUT)
    server.screenshot(xharness.SHOTS_DIR / "rollimar-in-the-mate-preview.png")
    assert on_desktop > 0.5 * len(first), f"only {on_desktop} of {len(first)} preview pixels show the desktop"

    # The preferences may start the preview's program again on a new window
    # once their dialog is laid out: the picture is looked for on the window
    # of the program that runs now.
    def moved():
        now = our_programs(uid)
        if not now:
            return False
        shown = server.display.create_resource_object("window", int(now[0][4]["XSCREENSAVER_WINDOW"], 16))
        return desktop_share(server, shown, desktop)[0] != first

    try:
        xharness.wait_for(moved, 5, interval=0.1, what="the picture to move")
    except TimeoutError as error:
        raise AssertionError(f"{error}; our programs now {[(p[0], p[3]) for p in our_programs(uid)]}, the "
                             f"daemon's log ends:\n{daemon.log_text()[-3000:]}") from None
    assert not foreign_programs(uid), foreign_programs(uid)

    # Closing the preferences takes the preview window, and our program with it.
    os.killpg(preferences.pid, signal.SIGTERM)
    preferences.wait(5)
    xharness.wait_for(lambda: not any(p[0] == pid for p in processes_of(uid)), 5,
                      what="rollimar to end with the preferences")
