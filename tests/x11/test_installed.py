"""The package as a user meets it after `apt install`: `rollimar` on the
PATH (a link to the program in the daemon's folder, which still finds the
daemon's image helper beside it), --version, and a manual page that says how
to enable it in each client."""

import os
import re
import shutil
import subprocess

import pytest

import xharness
from test_daemon import package  # noqa: F401 (the fixture that installs the package)

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="installs the package: needs root")

USER_PATH = "/usr/local/bin:/usr/bin:/bin"


def shell(command, **env):
    return subprocess.run(["sh", "-c", command], capture_output=True, text=True, timeout=20,
                          env=dict(os.environ, PATH=USER_PATH, **env))


def test_the_installed_program_is_on_the_path_and_finds_the_helper(package, servers, started):  # noqa: F811
    assert shell("command -v rollimar").stdout == "/usr/bin/rollimar\n"
    assert os.path.realpath("/usr/bin/rollimar") == "/usr/libexec/xscreensaver/rollimar"
    version = (xharness.ROOT / "VERSION").read_text().strip()
    assert shell("rollimar --version").stdout == f"rollimar (ROLLIMAR Saver) {version}\n"
    server = servers(24)
    server.set_desktop()
    window = server.make_window(20, 20, 320, 240)
    try:
        process = subprocess.Popen(["rollimar", "--verbose", "--root"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, start_new_session=True,
                                   env=server.env(PATH=USER_PATH, XSCREENSAVER_WINDOW=hex(window.id)))
        started.append(xharness.Started(process, window.id, (320, 240), ""))
        line = xharness.read_line(process.stderr, 15)
        assert "picture from the daemon's image helper" in line, line
    finally:
        window.destroy()
        server.display.sync()


@pytest.mark.skipif(shutil.which("man") is None, reason="man is not installed")
def test_the_manual_page_says_how_to_enable_it_in_each_client(package):  # noqa: F811
    page = shell("man rollimar", MANWIDTH="100", MANPAGER="cat", LC_ALL="C.UTF-8").stdout
    sections = re.findall(r"^([A-Z][A-Z ]+)$", page, re.M)
    for section in ("OPTIONS", "ENVIRONMENT", "ENABLING IT", "FILES"):
        assert section in sections, sections
    enabling = page.split("\nENABLING IT\n", 1)[1].split("\nFILES\n", 1)[0]
    for client in ("xscreensaver", "mate-screensaver", "xsecurelock"):
        assert client in enabling, client
    assert '"ROLLIMAR Saver"  rollimar --root' in enabling
    assert "XSECURELOCK_SAVER=/usr/libexec/xscreensaver/rollimar xsecurelock" in enabling
    assert "ROLLIMAR_PRESENTER" in page.split("\nENVIRONMENT\n", 1)[1]
