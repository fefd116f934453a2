"""The installer under Wine, on a new 64-bit prefix (as 64-bit Windows) and a
new 32-bit one (as 32-bit Windows, WINEARCH=win32). Each case installs and
uninstalls again, so the next one starts from a prefix without the saver;
the prefix of an architecture is removed after its last case.

`wine setup.exe` can return before the work is done (the uninstaller runs
from a copy of itself), so every step waits for the prefix's server to end
(`wineserver -w`); the registry is then read from the prefix's files.

The upgrade cases install an earlier version (made by tests/release/run, in
ROLLIMAR_PREVIOUS_DIR) and then this one while the installed saver or its
preview runs; a program that keeps the file open stands for a copy that
does not end."""

import os
import pathlib
import re
import shutil
import signal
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
PREVIOUS_VERSION = "0.9.0"
# Done, but Windows must restart to replace or remove a file still in use.
EXIT_RESTART_NEEDED = 3010
SESSION_MANAGER_KEY = r"System\CurrentControlSet\Control\Session Manager"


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

    def exit_code(self, exe, *args, display=None):
        """Runs a program from a batch file and gives its whole exit code
        (wine's own is cut to 8 bits); does not wait for the server, so
        other programs may go on running."""
        batch = self.c(r"C:\rollimar-exit-code.bat")
        # Only the program is quoted: the installers take no quoted switches.
        command = " ".join((f'"{windows_path(exe)}"', *args))
        batch.write_text(f"@{command}\r\n@echo exit code %ERRORLEVEL%\r\n")
        env = dict(self.env, DISPLAY=display) if display else self.env
        with tempfile.TemporaryFile() as out:
            subprocess.run(["wine", "cmd", "/c", r"C:\rollimar-exit-code.bat"], env=env, stdin=subprocess.DEVNULL,
                           stdout=out, stderr=subprocess.STDOUT, timeout=120)
            out.seek(0)
            text = out.read().decode("utf-8", "replace")
        batch.unlink()
        found = re.search(r"exit code (-?\d+)", text)
        assert found, f"no exit code from {exe}: {text!r}"
        return int(found.group(1))

    def reg_query(self, key, name):
        """The text `wine reg query` prints for one value, without waiting
        for the server (its registry files are written when it is quiet)."""
        with tempfile.TemporaryFile() as out:
            subprocess.run(["wine", "reg", "query", key, "/v", name], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=out, stderr=subprocess.STDOUT, timeout=60)
            out.seek(0)
            return out.read().decode("utf-8", "replace")

    def reg_add(self, key, name, data):
        assert self.wine("reg", "add", key, "/v", name, "/d", data, "/f") == 0

    def stop_server(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60, check=False, capture_output=True)
        self.settle()

    def remove(self):
        self.stop_server()
        shutil.rmtree(self.path, ignore_errors=True)


def windows_path(path):
    """A Unix path as Wine's drive Z: names it; Windows paths stay."""
    text = str(path)
    return "Z:" + text.replace("/", "\\") if text.startswith("/") else text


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


@pytest.fixture(scope="session")
def previous():
    """The earlier version's installer and the .scr files it carries."""
    folder = os.environ.get("ROLLIMAR_PREVIOUS_DIR")
    if not folder:
        pytest.exit("ROLLIMAR_PREVIOUS_DIR is not set: run tests/release/run", returncode=3)
    return pathlib.Path(folder)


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


class Running:
    """A Wine program started in the background (on the X display `display`,
    or on none), ended by its process group (that of the `wine` started
    here) when the test is done with it."""

    def __init__(self, prefix, display, *args):
        env = dict(prefix.env, DISPLAY=display) if display else prefix.env
        self.out = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([*map(str, args)], env=env,
                                     stdin=subprocess.DEVNULL, stdout=self.out, stderr=subprocess.STDOUT,
                                     start_new_session=True)

    def output(self):
        self.out.seek(0)
        return self.out.read().decode("utf-8", "replace")

    def first_line(self, timeout=60):
        return harness.wait_for(lambda: self.output().split("\n", 1)[0].strip() if "\n" in self.output() else None,
                                timeout, what=f"output of {self.proc.args}")

    def wait(self, timeout):
        return self.proc.wait(timeout=timeout)

    def end(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait(timeout=10)
        self.out.close()


def check_installed(prefix, build, version):
    assert prefix.c(INSTALLED).read_bytes() == build, f"{INSTALLED} is not the build of {version}"
    assert not prefix.c(INSTALLED + ".new").exists(), "the new file was left beside the old one"
    entry = prefix.registry("HKLM").get(UNINSTALL_KEY.lower(), {})
    assert entry.get("displayversion") == version


def test_upgrade_and_removal_end_the_running_saver(prefix, setup_exe, previous, build):
    """The installer replaces the .scr while the saver or its preview runs,
    and the uninstaller removes it while the saver runs: each ends the
    running copy first, and says nothing of a restart."""
    previous_build = (previous / f"{prefix.kind}.scr").read_bytes()
    screen = harness.XServer(24)
    try:
        screen.put_desktop()

        assert prefix.wine(previous / "setup.exe", "/S") == 0
        check_installed(prefix, previous_build, PREVIOUS_VERSION)
        saver = Running(prefix, screen.name, loader(prefix), INSTALLED, "/s")
        try:
            screen.wait_window(harness.SAVER_TITLE, 60, predicate=screen.covers_screen)
            assert prefix.exit_code(setup_exe, "/S", display=screen.name) == 0
            assert saver.wait(30) == 0, "the saver did not end cleanly"
        finally:
            saver.end()
        prefix.stop_server()
        check_installed(prefix, build, VERSION)

        # The preview in a host window, as the display settings show it.
        assert prefix.wine(previous / "setup.exe", "/S") == 0
        check_installed(prefix, previous_build, PREVIOUS_VERSION)
        host = Running(prefix, screen.name, "wine", harness.artifact("i686", "host.exe"), "320", "240", "--at", "100",
                       "100")
        preview = None
        try:
            handle = host.first_line()
            preview = Running(prefix, screen.name, loader(prefix), INSTALLED, "/p", handle)
            inside = (100, 100, 320, 240)
            harness.wait_for(lambda: harness.HOST_COLOUR not in screen.screenshot("install-preview").colours(*inside),
                             60, interval=0.2, what="the preview drawing in the host")
            assert prefix.exit_code(setup_exe, "/S", display=screen.name) == 0
            assert preview.wait(30) == 0, "the preview did not end cleanly"
        finally:
            if preview is not None:
                preview.end()
            host.end()
        prefix.stop_server()
        check_installed(prefix, build, VERSION)

        saver = Running(prefix, screen.name, loader(prefix), INSTALLED, "/s")
        try:
            screen.wait_window(harness.SAVER_TITLE, 60, predicate=screen.covers_screen)
            # The uninstaller runs from a copy of itself: its outcome shows
            # once the prefix is quiet.
            assert prefix.wine(UNINSTALLER, "/S") == 0
            assert saver.wait(30) == 0, "the saver did not end cleanly"
        finally:
            saver.end()
        check_uninstalled(prefix)
    finally:
        prefix.stop_server()
        screen.stop()


def test_a_file_that_stays_in_use_is_replaced_and_removed_at_restart(prefix, setup_exe, previous, build):
    """A copy that does not end keeps the old file: the installer says so
    with its exit code and replaces it when Windows restarts; the
    uninstaller has it removed then."""
    previous_build = (previous / f"{prefix.kind}.scr").read_bytes()
    holdfile = harness.artifact("i686", "holdfile.exe")

    def pending():
        return prefix.reg_query("HKLM\\" + SESSION_MANAGER_KEY, "PendingFileRenameOperations").lower()

    assert prefix.wine(previous / "setup.exe", "/S") == 0
    holder = Running(prefix, None, "wine", holdfile, INSTALLED)
    try:
        assert holder.first_line() == "held"
        assert prefix.exit_code(setup_exe, "/S") == EXIT_RESTART_NEEDED
        assert prefix.c(INSTALLED).read_bytes() == previous_build
        assert "rollimar.scr.new" in pending(), "no replacement at the next restart"
    finally:
        holder.end()
    prefix.settle()
    assert prefix.registry("HKLM").get(UNINSTALL_KEY.lower(), {}).get("displayversion") == VERSION
    # Wine's restart carries out what was left for it.
    assert prefix.wine("wineboot", "-r") == 0
    check_installed(prefix, build, VERSION)

    holder = Running(prefix, None, "wine", holdfile, INSTALLED)
    try:
        assert holder.first_line() == "held"
        # The copy of the uninstaller does the work; its outcome is seen in
        # the registry: the removal waits for the restart.
        subprocess.run(["wine", UNINSTALLER, "/S"], env=prefix.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        harness.wait_for(lambda: "rollimar.scr" in pending(), 60, interval=0.5,
                         what="the removal at the next restart")
        assert prefix.c(INSTALLED).exists()
    finally:
        holder.end()
    prefix.settle()
    assert UNINSTALL_KEY.lower() not in prefix.registry("HKLM")
    assert prefix.wine("wineboot", "-r") == 0
    check_uninstalled(prefix)

