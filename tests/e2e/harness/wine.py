"""Wine: the prefix of a run with its persistent server, the Windows programs
started in it, the prefix's registry, and the helper programs that read
windows from inside Wine."""

from __future__ import annotations

import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import uuid

from testkit import wait_for

from .paths import ROOT
from .processes import HarnessError, pid_alive, stop_pid

# The first argument of the saver's Direct3D host, a process of the saver's
# own program that the road trial starts.
HOST_SWITCH = b"/direct3d-host"

SECTION_KEY = r"HKCU\Software\tolm\ROLLIMAR Saver"
FOLDER_KEY = r"HKCU\Software\tolm"
# The section as setvalue.exe takes it (below HKEY_CURRENT_USER).
SECTION_SUBKEY = r"Software\tolm\ROLLIMAR Saver"
# The options dialog's title, as dialogstate.exe looks for it.
OPTIONS_TITLE = "設定"
# The environment that gives a Windows program its user interface language.
# Wine takes it from LC_ALL even where the C library has no data for that
# locale (LANG alone then gives English). Only the saver is started so: the
# helper programs keep the caller's locale, whose UTF-8 carries the Japanese
# titles they are given on the command line, which a locale without data
# would not.
LANGUAGE_ENV = {
    "ja": {"LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8"},
    "en": {"LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"},
}


class WinProcess:
    """A Windows program started through `wine`. Wine may run a .scr through
    start.exe, so the program itself can be a process of its own; it is found
    by a tag in its environment and its program name."""

    def __init__(self, session, exe, args, log_dir, extra_env=None):
        self.session = session
        self.exe = pathlib.Path(exe)
        self.args = list(args)
        self.tag = uuid.uuid4().hex
        self.stdout_path = log_dir / f"{self.exe.stem}-{self.tag}.out"
        self.stderr_path = log_dir / f"{self.exe.stem}-{self.tag}.err"
        env = dict(session.env, ROLLIMAR_E2E_TAG=self.tag, **(extra_env or {}))
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.popen = subprocess.Popen(["wine", str(self.exe), *self.args], env=env, stdout=out, stderr=err,
                                          stdin=subprocess.DEVNULL, start_new_session=True)
        session.processes.append(self)

    def program_pids(self, hosts=False):
        """The process ids of the program itself (not the launcher, not the
        Direct3D hosts it starts); with hosts=True, those of its hosts."""
        marker = f"ROLLIMAR_E2E_TAG={self.tag}".encode()
        name = self.exe.name.lower().encode()
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if marker not in f.read().split(b"\0"):
                        continue
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    words = f.read().split(b"\0")
            except OSError:
                continue
            is_host = HOST_SWITCH in words
            if words[0].lower().endswith(name) and is_host == hosts and pid_alive(int(entry)):
                pids.append(int(entry))
        return pids

    def host_pids(self):
        """The process ids of the program's Direct3D hosts."""
        return self.program_pids(hosts=True)

    @property
    def returncode(self):
        return self.popen.poll()

    def alive(self):
        return self.popen.poll() is None

    def wait(self, timeout):
        """The exit code; TimeoutError when the program is still running."""
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"{self.exe.name} {' '.join(self.args)} still running after {timeout:.1f} s")

    def stdout(self):
        return self.stdout_path.read_bytes().decode("utf-8", "replace")

    def stdout_line(self, timeout):
        """The first line the program prints, waiting for it."""
        def line():
            text = self.stdout()
            return text.split("\n", 1)[0].strip() if "\n" in text else None
        return wait_for(line, timeout, what=f"output of {self.exe.name}")

    def kill(self):
        for pid in self.program_pids() + self.host_pids():
            stop_pid(pid, grace=0.5)
        if self.alive():
            stop_pid(self.popen.pid, grace=0.5)
        try:
            self.popen.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass


# Marks a prefix copied for one worker of a parallel run: removed at its end.
WORKER_COPY = ".rollimar-worker-copy"


def worker_prefix(named, worker):
    """The prefix of one worker of a parallel run beside the named one: a
    copy of it when it is ready (made by tools/wine-prefix), else a new one
    that the session makes. Either is removed when the session closes."""
    named = pathlib.Path(named).resolve()
    own = named.with_name(f"{named.name}.{worker}")
    shutil.rmtree(own, ignore_errors=True)
    if (named / ".rollimar-prefix").exists():
        subprocess.run(["cp", "-a", "--reflink=auto", str(named), str(own)], check=True, timeout=300)
    own.mkdir(parents=True, exist_ok=True)
    (own / WORKER_COPY).touch()
    return str(own)


class WineSession:
    """The Wine prefix of a run and its persistent server."""

    def __init__(self):
        self.processes = []
        self.display = None
        self.server_running = False
        self.log_dir = pathlib.Path(tempfile.mkdtemp(prefix="rollimar-e2e-logs."))
        wanted = os.environ.get("ROLLIMAR_WINEPREFIX")
        self.temporary = wanted is None or (pathlib.Path(wanted) / WORKER_COPY).exists()
        self.prefix = pathlib.Path(wanted).resolve() if wanted else pathlib.Path(
            tempfile.mkdtemp(prefix="rollimar-e2e-prefix."))
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all")
        self.env.pop("DISPLAY", None)
        try:
            self._make_prefix()
            if self._server_alive():
                raise HarnessError(f"a wineserver already runs for {self.prefix}; the tests need their own (they "
                                   "restart it per display): stop it with `wineserver -k` or use another prefix")
            self.start_server()
        except BaseException:
            self.close()
            raise

    def _make_prefix(self):
        tool = ROOT / "tools" / "wine-prefix"
        if not tool.exists():
            raise HarnessError(f"{tool} is missing")
        subprocess.run([str(tool), str(self.prefix)], env=self.env, check=True, timeout=600,
                       stdout=subprocess.DEVNULL)

    def _server_alive(self):
        # `wineserver -k` with signal 0 only tests whether a server is there.
        result = subprocess.run(["wineserver", "-k0"], env=self.env, capture_output=True, timeout=30)
        return result.returncode == 0

    def start_server(self):
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, timeout=30)
        self.server_running = True

    def use_display(self, xserver):
        """Makes xserver the display of every program started from now on."""
        if self.display is xserver and self.server_running:
            return
        self.stop_server()
        self.display = xserver
        self.env["DISPLAY"] = xserver.name
        self.start_server()

    def restart_server(self):
        """A new server for the same display: programs started after it read
        settings that the running ones keep, such as the dpi."""
        self.stop_server()
        self.start_server()

    def stop_server(self):
        self.kill_all()
        if self.server_running:
            subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=30)
            subprocess.run(["wineserver", "-w"], env=self.env, capture_output=True, timeout=30)
            self.server_running = False

    def start(self, exe, *args, env=None):
        """Starts a program; `env` adds variables to its environment."""
        if not self.server_running:
            raise HarnessError("no display chosen (use_display)")
        return WinProcess(self, exe, args, self.log_dir, env)

    def run(self, exe, *args, timeout=30):
        """Runs a program to its end; returns (exit code, stdout)."""
        proc = self.start(exe, *args)
        try:
            code = proc.wait(timeout)
        finally:
            proc.kill()
        return code, proc.stdout()

    def kill_all(self):
        """Stops every program this session started that still runs."""
        for proc in self.processes:
            proc.kill()
        self.processes = [p for p in self.processes if p.alive()]

    # Registry of the prefix, through `wine reg`.
    def reg(self, *args, check=True):
        # Output through a file, not a pipe: services that the first program
        # after a server start brings up inherit it and would hold a pipe open.
        with tempfile.TemporaryFile(dir=self.log_dir) as out:
            code = subprocess.run(["wine", "reg", *args], env=self.env, stdout=out, stderr=subprocess.STDOUT,
                                  stdin=subprocess.DEVNULL, timeout=60).returncode
            out.seek(0)
            text = out.read().decode("utf-8", "replace")
        if check and code != 0:
            raise HarnessError(f"wine reg {' '.join(args)} failed ({code}): {text}")
        return code, text

    def reg_set(self, name, value, kind="REG_SZ"):
        self.reg("add", SECTION_KEY, "/v", name, "/t", kind, "/d", str(value), "/f")

    def reg_clear(self):
        self.reg("delete", SECTION_KEY, "/f", check=False)

    def reg_values(self):
        """{name: (type, data)} of the section; empty when it is missing."""
        _, text = self.reg("query", SECTION_KEY, check=False)
        values = {}
        for line in text.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = (parts[1], parts[2] if len(parts) == 3 else "")
        return values

    def close(self):
        try:
            self.stop_server()
        finally:
            shutil.rmtree(self.log_dir, ignore_errors=True)
            if self.temporary:
                shutil.rmtree(self.prefix, ignore_errors=True)


def probe_texts(session, probe_exe, title):
    """The windows titled `title` and their children, as read by probe.exe:
    a list of dicts with kind, hwnd, pid, cls, rect and text."""
    code, out = session.run(probe_exe, "texts", title, timeout=30)
    rows = []
    for line in out.splitlines():
        fields = line.rstrip("\r").split("\t")
        if len(fields) < 10:
            continue
        text = fields[9].replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")
        rows.append({"kind": fields[0], "hwnd": int(fields[1]), "pid": int(fields[2]), "cls": fields[3],
                     "rect": tuple(int(v) for v in fields[4:8]), "style": int(fields[8], 16), "text": text})
    return rows


def dialog_state(session, dialogstate_exe, title=OPTIONS_TITLE):
    """The state of the visible window titled `title` as dialogstate.exe prints
    it (a dict: window, client, focus, active, closeBox, controls in creation
    order), or None when no such window is up."""
    code, out = session.run(dialogstate_exe, title, timeout=30)
    lines = out.strip().splitlines()
    return json.loads(lines[0]) if code == 0 and lines else None


def reg_export(session, key=FOLDER_KEY):
    """The bytes `wine reg export` writes for key and everything below it;
    None when the key is missing."""
    path = session.log_dir / f"export-{uuid.uuid4().hex}.reg"
    # Z: is the prefix's drive for the Unix root.
    code, _ = session.reg("export", key, f"Z:{path}", "/y", check=False)
    if code != 0:
        return None
    try:
        return path.read_bytes()
    finally:
        path.unlink()


def settings_export(session):
    """reg_export of the settings' folder without the Roads subkey, where a
    saver run under auto keeps the road its trial measured: what a run must
    leave as it found it."""
    exported = reg_export(session)
    if exported is None:
        return None
    roads = "[HKEY_CURRENT_USER" + SECTION_KEY[len("HKCU"):] + "\\Roads"
    blocks = exported.decode("utf-16").split("\r\n\r\n")
    return "\r\n\r\n".join(block for block in blocks if not block.lstrip().startswith(roads))
