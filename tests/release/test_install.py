"""The installer under Wine, on a new 64-bit prefix (as 64-bit Windows) and a
new 32-bit one (as 32-bit Windows, WINEARCH=win32). Each case installs and
uninstalls again, so the next one starts from a prefix without the saver;
the prefix of an architecture is removed after its last case.

`wine setup.exe` can return before the work is done (the uninstaller runs
from a copy of itself), so every step waits for the prefix's server to end
(`wineserver -w`); the registry is then read from the prefix's files."""

import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import zipfile

import pytest

import harness
from conftest import NAME, ROOT, VERSION

INSTALLED = r"C:\windows\system32\ROLLIMAR.scr"
UNINSTALLER = r"C:\Program Files\ROLLIMAR Saver\uninstall.exe"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\ROLLIMAR Saver"
DESKTOP_KEY = r"Control Panel\Desktop"
SETTINGS_KEY = r"Software\tolm\ROLLIMAR Saver"
OTHER_SAVER = r"C:\windows\system32\other.scr"


def unescape(text):
    """A key or string of Wine's .reg files as plain text."""
    simple = {"\\": "\\", '"': '"', "n": "\n", "r": "\r", "t": "\t", "0": "\0"}
    def one(match):
        body = match.group(1)
        return chr(int(body[1:], 16)) if body[0] == "x" else simple.get(body, body)
    return re.sub(r"\\(x[0-9a-fA-F]{1,4}|.)", one, text)


def read_reg_file(path):
    """{key: {value name: data}} of a Wine registry file, the names lower-case
    (the registry ignores case); strings as text, DWORDs as numbers."""
    keys, values = {}, None
    for line in pathlib.Path(path).read_text(encoding="utf-8", errors="replace").splitlines():
        if line.startswith("["):
            name = line[1:line.rindex("]")]
            values = keys.setdefault(unescape(name).lower(), {})
        elif values is not None and line.startswith(('"', "@")):
            found = re.match(r'^(@|"((?:[^"\\]|\\.)*)")=(.*)$', line)
            if not found:
                continue
            name = "" if found.group(1) == "@" else unescape(found.group(2)).lower()
            data = found.group(3)
            if data.startswith('"') and data.endswith('"'):
                values[name] = unescape(data[1:-1])
            elif data.startswith("dword:"):
                values[name] = int(data[6:], 16)
            else:
                values[name] = data
    return keys


class Prefix:
    """A new Wine prefix of one architecture; every program started here runs
    to its end, and the prefix's server with it."""

    def __init__(self, kind, path):
        self.kind, self.path = kind, path
        self.env = dict(os.environ, WINEPREFIX=str(path), WINEDEBUG="-all")
        self.env.pop("DISPLAY", None)
        subprocess.run([str(ROOT / "tools" / "wine-prefix"), *(["--win32"] if kind == "win32" else []), str(path)],
                       env=self.env, check=True, timeout=600, stdout=subprocess.DEVNULL)

    def c(self, windows_path):
        """The Unix path of a file on drive C:."""
        drive, rest = windows_path.split(":", 1)
        assert drive.upper() == "C"
        return self.path / "drive_c" / pathlib.PureWindowsPath(rest).as_posix().lstrip("/")

    def wine(self, *args, env=None, timeout=120):
        """Runs a program and waits for the prefix to go quiet; its exit code."""
        # Output into a file, not a pipe: services started on the way would
        # hold a pipe open.
        with tempfile.TemporaryFile() as out:
            code = subprocess.run(["wine", *map(str, args)], env=env or self.env, stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.STDOUT, timeout=timeout).returncode
        self.settle()
        return code

    def settle(self):
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=120, check=False)

    def registry(self, hive):
        return read_reg_file(self.path / ("system.reg" if hive == "HKLM" else "user.reg"))

    def value(self, hive, key, name):
        return self.registry(hive).get(key.lower(), {}).get(name.lower())

    def reg_add(self, key, name, data):
        assert self.wine("reg", "add", key, "/v", name, "/d", data, "/f") == 0

    def stop_server(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60, check=False, capture_output=True)
        self.settle()

    def remove(self):
        self.stop_server()
        shutil.rmtree(self.path, ignore_errors=True)


@pytest.fixture(scope="module", params=["win64", "win32"])
def prefix(request):
    folder = pathlib.Path(tempfile.mkdtemp(prefix=f"rollimar-install-{request.param}."))
    try:
        made = Prefix(request.param, folder / "wine")
        yield made
        made.remove()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def setup_exe(release_dir):
    return release_dir / f"{NAME}-setup.exe"


@pytest.fixture
def build(release_dir, prefix):
    """The .scr of the zip that fits the prefix: what must be installed."""
    with zipfile.ZipFile(release_dir / f"{NAME}-{prefix.kind}.zip") as archive:
        return archive.read("ROLLIMAR.scr")


def loader(prefix):
    """The Wine loader that starts the installed saver as the system's own
    shell would: the 64-bit one on a 64-bit prefix. (`wine` goes through the
    32-bit start.exe there, which finds System32 redirected to SysWOW64.)"""
    if prefix.kind == "win64":
        return shutil.which("wine64") or "/usr/lib/wine/wine64"
    return "wine"


def run_saver(prefix, path):
    """Runs the saver /s on a private display until its window covers the
    screen, ends it with a key as a user would, and returns its exit code."""
    screen = harness.XServer(24)
    try:
        screen.put_desktop()
        env = dict(prefix.env, DISPLAY=screen.name)
        with tempfile.TemporaryFile() as out:
            proc = subprocess.Popen([loader(prefix), path, "/s"], env=env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, start_new_session=True)
            try:
                screen.wait_window(harness.SAVER_TITLE, 60, predicate=screen.covers_screen)
                screen.key("a")
                return proc.wait(timeout=30)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait(timeout=10)
    finally:
        # Wine's desktop process for that display goes with the server.
        prefix.stop_server()
        screen.stop()


def check_uninstalled(prefix):
    assert not prefix.c(INSTALLED).exists(), "the .scr is still there"
    assert not prefix.c(UNINSTALLER).parent.exists(), "the uninstaller's folder is still there"
    assert UNINSTALL_KEY.lower() not in prefix.registry("HKLM"), "the installed-programs entry is still there"


def test_silent_install_runs_and_silent_uninstall_keeps_settings(prefix, setup_exe, build):
    assert prefix.wine(setup_exe, "/S", "/CURRENT=1") == 0

    installed = prefix.c(INSTALLED)
    assert installed.exists(), f"no {INSTALLED}"
    assert installed.read_bytes() == build, f"{INSTALLED} is not the {prefix.kind} build"
    if prefix.kind == "win64":
        assert not prefix.c(r"C:\windows\syswow64\ROLLIMAR.scr").exists(), "a copy went to SysWOW64"
    assert prefix.c(UNINSTALLER).exists()
    licence = prefix.c(UNINSTALLER).parent / "LICENSE.txt"
    assert licence.read_bytes() == (ROOT / "LICENSE").read_bytes().replace(b"\n", b"\r\n")

    machine = prefix.registry("HKLM")
    entry = machine.get(UNINSTALL_KEY.lower())
    assert entry, "no installed-programs entry in the system's own registry view"
    assert {k: entry.get(k) for k in ("displayname", "displayversion", "publisher", "displayicon",
                                      "uninstallstring", "quietuninstallstring")} == {
        "displayname": "ROLLIMAR Saver", "displayversion": VERSION, "publisher": "tolm",
        "displayicon": INSTALLED + ",0", "uninstallstring": f'"{UNINSTALLER}"',
        "quietuninstallstring": f'"{UNINSTALLER}" /S'}
    assert entry.get("estimatedsize", 0) >= len(build) // 1024
    assert not any("wow6432node" in key and "rollimar" in key for key in machine), \
        "the entry went to the 32-bit view"
    assert prefix.value("HKCU", DESKTOP_KEY, "SCRNSAVE.EXE") == INSTALLED
    assert prefix.value("HKCU", DESKTOP_KEY, "ScreenSaveActive") == "1"

    assert run_saver(prefix, INSTALLED) == 0

    prefix.reg_add("HKCU\\" + SETTINGS_KEY, "FullScreen", "0")
    assert prefix.wine(UNINSTALLER, "/S") == 0
    check_uninstalled(prefix)
    assert prefix.value("HKCU", DESKTOP_KEY, "SCRNSAVE.EXE") is None, "the current-saver entry is still there"
    assert prefix.value("HKCU", SETTINGS_KEY, "FullScreen") == "0", "the user's settings went"


def test_uninstall_keeps_another_saver_and_removes_settings_on_request(prefix, setup_exe):
    prefix.reg_add("HKCU\\" + DESKTOP_KEY, "SCRNSAVE.EXE", OTHER_SAVER)
    prefix.reg_add("HKCU\\" + SETTINGS_KEY, "FullScreen", "0")
    # Silent without /CURRENT=1: the current saver stays as it is.
    assert prefix.wine(setup_exe, "/S") == 0
    assert prefix.c(INSTALLED).exists()
    assert prefix.value("HKCU", DESKTOP_KEY, "SCRNSAVE.EXE") == OTHER_SAVER

    assert prefix.wine(UNINSTALLER, "/S", "/REMOVESETTINGS") == 0
    check_uninstalled(prefix)
    assert prefix.value("HKCU", DESKTOP_KEY, "SCRNSAVE.EXE") == OTHER_SAVER, "another saver's entry went"
    user = prefix.registry("HKCU")
    assert SETTINGS_KEY.lower() not in user, "the settings are still there"
    assert r"software\tolm" not in user, "the empty maker's key is still there"


def test_unknown_current_value_is_refused(prefix, setup_exe):
    assert prefix.wine(setup_exe, "/S", "/CURRENT=yes") == 2
    assert not prefix.c(INSTALLED).exists()
    assert UNINSTALL_KEY.lower() not in prefix.registry("HKLM")


@pytest.mark.parametrize("lang, title", [("ja_JP.UTF-8", f"ROLLIMAR Saver {VERSION} セットアップ"),
                                         ("en_US.UTF-8", f"ROLLIMAR Saver {VERSION} Setup")])
def test_dialog_speaks_the_system_language(prefix, setup_exe, lang, title):
    screen = harness.XServer(24)
    try:
        env = dict(prefix.env, DISPLAY=screen.name, LANG=lang, LC_ALL=lang)
        with tempfile.TemporaryFile() as out:
            proc = subprocess.Popen(["wine", str(setup_exe)], env=env, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, start_new_session=True)
            try:
                titles = lambda: [w.title for w in screen.windows() if "ROLLIMAR" in w.title]  # noqa: E731
                shown = harness.wait_for(titles, 60, what="the installer's window")
                assert shown == [title]
            finally:
                prefix.stop_server()
                proc.wait(timeout=30)
    finally:
        screen.stop()
    assert not prefix.c(INSTALLED).exists()
