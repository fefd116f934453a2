"""rollimar under the real X11 screen-saver daemon, installed the way a user
installs it: the package goes in with apt, the daemon runs as an ordinary
user (it refuses root) with a ~/.xscreensaver whose only program is ours,
`xscreensaver-command -activate` brings our program up on the daemon's
window drawing the rotozoomed desktop, and `-deactivate` ends it. Only the
daemon, its image helper and our program run; the test checks that no
other program of the daemon's is started."""

import os
import pathlib
import pwd
import shutil
import signal
import subprocess
import tempfile

import pytest

import xharness

USER = "rollimar-daemon"
INSTALLED = pathlib.Path("/usr/libexec/xscreensaver/rollimar")
# Desktop colours that survive 5-6-5 exactly and that the helper's colour
# bars do not have, so seeing them proves the desktop itself came through.
DESKTOP_COLOURS = (0xFF8200, 0x008284, 0x8400FF, 0x848200, 0xFF0084)
# What may run as the daemon's user while the test runs.
ALLOWED = {"xscreensaver", "xscreensaver-gfx", "xscreensaver-systemd", "xscreensaver-getimage", "rollimar", "sh",
           "env"}

SETTINGS = """\
mode:		one
selected:	0
timeout:	0:30:00
cycle:		0:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
grabDesktopImages:	{grab}
grabVideoFrames:	False
chooseRandomImages:	False
programs:	\\
		  rollimar --root --verbose		\\n\\

"""

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="installs the package and makes a user: needs root")


def ensure_user():
    try:
        pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", USER],
                       check=True)
    return pwd.getpwnam(USER)


def package_file():
    debs = sorted(xharness.BUILD.glob("rollimar-saver_*_amd64.deb"))
    assert debs, f"no package in {xharness.BUILD} (tests/x11/run makes it)"
    return debs[-1]


def installed():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "rollimar-saver"], capture_output=True, text=True)
    return result.stdout == "install ok installed"


@pytest.fixture
def package():
    was_installed = installed()
    subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=120", "install", "-y", "--no-install-recommends",
                    "--reinstall", str(package_file())], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    yield
    if not was_installed:
        subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=120", "remove", "-y", "rollimar-saver"],
                       check=False, stdout=subprocess.DEVNULL, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def processes_of(uid):
    """(pid, name, exe, argv, environ) of every process of a user; the name
    is that of argv[0] (the kernel's own name is cut at 15 characters)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.stat(f"/proc/{entry}").st_uid != uid:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = [a.decode() for a in f.read().split(b"\0") if a]
            if not argv:
                continue  # a zombie: it has ended already
            name = os.path.basename(argv[0])
            try:
                exe = os.readlink(f"/proc/{entry}/exe")
            except OSError:
                exe = ""
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    environ = dict(v.decode(errors="replace").split("=", 1) for v in f.read().split(b"\0") if b"=" in v)
            except OSError:
                environ = {}
            found.append((int(entry), name, exe, argv, environ))
        except (FileNotFoundError, ProcessLookupError):
            continue
    return found


class Daemon:
    def __init__(self, server, user, grab):
        self.server = server
        self.user = user
        self.home = pathlib.Path(tempfile.mkdtemp(prefix="rollimar-daemon-home."))
        (self.home / ".xscreensaver").write_text(SETTINGS.format(grab=grab))
        for path in (self.home, self.home / ".xscreensaver"):
            os.chown(path, user.pw_uid, user.pw_gid)
        self.log = open(self.home / "daemon.log", "wb")
        self.process = subprocess.Popen(
            # NO_AT_BRIDGE: the daemon's toolkit starts no accessibility bus
            # where at-spi2-core is installed, so only the daemon and ours run.
            ["runuser", "-u", USER, "--", "env", f"HOME={self.home}", f"DISPLAY={server.name}",
             "PATH=/usr/local/bin:/usr/bin:/bin", "NO_AT_BRIDGE=1", "xscreensaver", "-no-splash"],
            stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        xharness.wait_for(lambda: self.command("-version").returncode == 0, 15, interval=0.1,
                          what="the daemon to answer")

    def command(self, *args):
        return subprocess.run(["xscreensaver-command", *args], env=self.server.env(), capture_output=True,
                              text=True, timeout=10)

    def log_text(self):
        return (self.home / "daemon.log").read_text(errors="replace")

    def stop(self):
        if self.process.poll() is None:
            self.command("-exit")
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)


def foreign_programs(uid, allowed=ALLOWED):
    """What runs as the user that is neither the daemon's nor ours."""
    return [(pid, name, argv) for pid, name, _, argv, _ in processes_of(uid) if name not in allowed]


def our_programs(uid):
    return [p for p in processes_of(uid) if p[2] == str(INSTALLED)]


@pytest.mark.parametrize("grab", [True, False], ids=["desktop", "no-desktop"])
def test_the_daemon_runs_rollimar_on_its_window_and_stops_it(servers, package, grab):
    user = ensure_user()
    server = servers(24)
    desktop = set(server.set_desktop(tile=48, colours=DESKTOP_COLOURS))
    daemon = Daemon(server, user, grab)
    try:
        assert daemon.command("-activate").returncode == 0
        ours = xharness.wait_for(lambda: our_programs(user.pw_uid), 10, what="rollimar under the daemon")
        assert not foreign_programs(user.pw_uid), foreign_programs(user.pw_uid)
        pid, _, _, argv, environ = ours[0]
        assert "--root" in argv
        window = int(environ["XSCREENSAVER_WINDOW"], 16)

        line = xharness.wait_for(lambda: [l for l in daemon.log_text().splitlines() if "rollimar: window" in l],
                                 10, what="rollimar's line in the daemon's log")[0]
        assert f"window {window:#x}," in line and "picture from the daemon's image helper" in line

        # The rotozoomed desktop fills the screen, and moves; when the desktop
        # must not be grabbed, whatever the helper gives instead.
        def desktop_shown(rows):
            shown = [p for row in rows for p in row]
            on_desktop = sum(1 for p in shown if p in desktop)
            if grab:
                return on_desktop > 0.5 * len(shown)
            return on_desktop == 0 and len(set(shown) - {0}) >= 1

        first = xharness.poll(lambda: server.pixels(server.root, 0, 0, server.width, server.height), desktop_shown,
                              xharness.DRAW_TIMEOUT)
        if grab:
            server.screenshot(xharness.SHOTS_DIR / "rollimar-under-the-daemon.png")
        second = server.wait_changed(server.root, first)
        assert first != second
        shown = [p for row in first for p in row]
        on_desktop = sum(1 for p in shown if p in desktop)
        if grab:
            assert on_desktop > 0.5 * len(shown), f"only {on_desktop} of {len(shown)} pixels show the desktop"
        else:
            # The helper's stand-in may be nearly flat (a grey card): besides
            # black, at least one colour of its own, and no desktop.
            assert on_desktop == 0 and len(set(shown) - {0}) >= 1
        assert not foreign_programs(user.pw_uid), foreign_programs(user.pw_uid)

        assert daemon.command("-deactivate").returncode == 0
        xharness.wait_for(lambda: not any(p[0] == pid for p in processes_of(user.pw_uid)), 5,
                          what="rollimar to end after -deactivate")
    finally:
        daemon.stop()
