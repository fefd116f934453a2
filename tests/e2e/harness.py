"""The end-to-end harness: runs the real ROLLIMAR.scr under Wine on a private
Xvfb and looks at it from outside, the way a user would see it.

One Wine prefix and one persistent wineserver serve a whole run; every
display (depth and size) is its own Xvfb. Wine's explorer binds the display
settings of the server's first display, so the server is restarted whenever
the tests move to another display. Everything started here is stopped by its
process id, also when a test fails.
"""

from __future__ import annotations

import array
import json
import os
import pathlib
import shutil
import signal
import subprocess
import tempfile
import time
import uuid
from dataclasses import dataclass

from Xlib import X
from Xlib import display as xdisplay
from Xlib import error as xerror

ROOT = pathlib.Path(__file__).resolve().parents[2]
SHOTS_DIR = ROOT / "build" / "e2e-shots"
ARCHES = ("i686", "x86_64")

SAVER_TITLE = "ROLLIMAR Saver"
WAIT_NOTICE_TITLE = "FormWait"
REFUSAL_TITLE = "エラー"
LAST_CHANCE_TITLE = "アプリケーション エラー"
HOST_TITLE = "Preview Host"
SECTION_KEY = r"HKCU\Software\tolm\ROLLIMAR Saver"
FOLDER_KEY = r"HKCU\Software\tolm"
# The section as setvalue.exe takes it (below HKEY_CURRENT_USER).
SECTION_SUBKEY = r"Software\tolm\ROLLIMAR Saver"

BLACK = 0x000000
# The desktop picture: flat cells, no black (black belongs to the saver).
# The pure colours are exact in 5-6-5 and static colours of the system
# palette, so every depth shows them unchanged. The brown has an odd 6-bit
# green that a 5-5-5 stage on the way would lose; a palette display would
# change it to its nearest palette colour, so it is left out there.
PURE_COLOURS = (0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF)
BROWN = 0x804400


def desktop_colours_for(depth):
    return PURE_COLOURS if depth == 8 else PURE_COLOURS + (BROWN,)


# host.exe fills its box with this colour (not on the desktop).
HOST_COLOUR = 0x204080


class HarnessError(Exception):
    """The harness itself could not do its job (not a fault of the saver)."""


def wait_for(predicate, timeout, interval=0.05, what="condition"):
    """Polls predicate until it returns a true value, and returns that value.
    Raises TimeoutError naming `what` when the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {timeout:.1f} s waiting for {what}")
        time.sleep(interval)


def holds_for(predicate, duration, interval=0.05):
    """True when predicate stays true for the whole duration."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not predicate():
            return False
        time.sleep(interval)
    return predicate()


def to_565(colour):
    """The 5-6-5 value a 24-bit colour reduces to."""
    r, g, b = (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)


# ---------------------------------------------------------------- build output

def artifact(arch, name):
    """A file of the cross build for arch (ROLLIMAR.scr, host.exe, ...).
    ROLLIMAR_E2E_BUILD_<ARCH> names the build folder; default build/win-<arch>."""
    base = pathlib.Path(os.environ.get(f"ROLLIMAR_E2E_BUILD_{arch.upper()}", ROOT / "build" / f"win-{arch}"))
    found = sorted(base.rglob(name), key=lambda p: p.stat().st_mtime, reverse=True) if base.is_dir() else []
    if not found:
        raise HarnessError(f"{name} for {arch} not found under {base}; build it first (tools/build-windows)")
    return found[0]


# ---------------------------------------------------------------- pictures

@dataclass
class Image:
    """A screenshot as 8-bit RGB rows."""

    width: int
    height: int
    rgb: bytes
    path: pathlib.Path

    @classmethod
    def load(cls, path):
        size = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True, capture_output=True,
                              text=True, timeout=30).stdout.split()
        width, height = int(size[0]), int(size[1])
        rgb = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], check=True, capture_output=True,
                             timeout=60).stdout
        if len(rgb) != width * height * 3:
            raise HarnessError(f"{path}: {len(rgb)} bytes of pixels for {width}x{height}")
        return cls(width, height, rgb, pathlib.Path(path))

    def pixels(self, x=0, y=0, width=None, height=None):
        """The pixels of a rectangle as 0xRRGGBB values, row by row."""
        width = self.width - x if width is None else width
        height = self.height - y if height is None else height
        out = array.array("I")
        for row in range(y, y + height):
            start = (row * self.width + x) * 3
            chunk = self.rgb[start:start + width * 3]
            # Bytes B, G, R, 0 make a little-endian 32-bit word 0xRRGGBB.
            words = bytearray(width * 4)
            words[0::4] = chunk[2::3]
            words[1::4] = chunk[1::3]
            words[2::4] = chunk[0::3]
            out.frombytes(bytes(words))
        return out

    def colours(self, x=0, y=0, width=None, height=None):
        return set(self.pixels(x, y, width, height))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return (self.rgb[i] << 16) | (self.rgb[i + 1] << 8) | self.rgb[i + 2]

    def non_black_box(self):
        """(x, y, width, height) of the smallest rectangle holding every
        non-black pixel, or None when the picture is black."""
        stride = self.width * 3
        left, right, top, bottom = self.width, -1, None, None
        for row in range(self.height):
            line = self.rgb[row * stride:(row + 1) * stride]
            lead = stride - len(line.lstrip(b"\0"))
            if lead == stride:
                continue
            trail = stride - len(line.rstrip(b"\0"))
            top = row if top is None else top
            bottom = row
            left = min(left, lead // 3)
            right = max(right, self.width - 1 - trail // 3)
        if top is None:
            return None
        return left, top, right - left + 1, bottom - top + 1


def make_desktop_picture(path, width, height, colours):
    """A grid of flat cells, 8 rows by 4 columns, the colours shifted by two
    per row. Cell edges fall on the saver's averaging blocks at 1024x768
    (rows in threes, columns in twos), so averaging mixes no colours there."""
    rows, cols = 8, 4
    cell_h, cell_w = height // rows, width // cols
    args = ["convert"]
    for r in range(rows):
        args.append("(")
        for c in range(cols):
            colour = colours[(r * 2 + c) % len(colours)]
            w = cell_w if c < cols - 1 else width - cell_w * (cols - 1)
            h = cell_h if r < rows - 1 else height - cell_h * (rows - 1)
            args += ["-size", f"{w}x{h}", f"xc:#{colour:06X}"]
        args += ["+append", ")"]
    args += ["-append", "+repage", "-depth", "8", f"png24:{path}"]
    subprocess.run(args, check=True, timeout=60)


# ---------------------------------------------------------------- processes

def _stop_pid(pid, grace=2.0):
    """SIGTERM, then SIGKILL after grace seconds, for one process id."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline:
        if not _pid_alive(pid):
            return
        time.sleep(0.02)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def _pid_alive(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return f.read().split(b")")[-1].split()[0] != b"Z"
    except OSError:
        return False


class WinProcess:
    """A Windows program started through `wine`. Wine may run a .scr through
    start.exe, so the program itself can be a process of its own; it is found
    by a tag in its environment and its program name."""

    def __init__(self, session, exe, args, log_dir):
        self.session = session
        self.exe = pathlib.Path(exe)
        self.args = list(args)
        self.tag = uuid.uuid4().hex
        self.stdout_path = log_dir / f"{self.exe.stem}-{self.tag}.out"
        self.stderr_path = log_dir / f"{self.exe.stem}-{self.tag}.err"
        env = dict(session.env, ROLLIMAR_E2E_TAG=self.tag)
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.popen = subprocess.Popen(["wine", str(self.exe), *self.args], env=env, stdout=out, stderr=err,
                                          stdin=subprocess.DEVNULL, start_new_session=True)
        session.processes.append(self)

    def program_pids(self):
        """The process ids of the program itself (not the launcher)."""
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
                    first = f.read().split(b"\0")[0].lower()
            except OSError:
                continue
            if first.endswith(name) and _pid_alive(int(entry)):
                pids.append(int(entry))
        return pids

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
        for pid in self.program_pids():
            _stop_pid(pid, grace=0.5)
        if self.alive():
            _stop_pid(self.popen.pid, grace=0.5)
        try:
            self.popen.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass


# ---------------------------------------------------------------- X displays

@dataclass
class XWindow:
    id: int
    title: str
    x: int
    y: int
    width: int
    height: int

    @property
    def geometry(self):
        return self.x, self.y, self.width, self.height


class XServer:
    """A private Xvfb with a known picture on its root window."""

    def __init__(self, depth, width=1024, height=768, first_number=None):
        self.depth, self.width, self.height = depth, width, height
        first = first_number or int(os.environ.get("ROLLIMAR_E2E_DISPLAY_BASE", "70"))
        self.proc = None
        self.conn = None
        for number in range(first, first + 100):
            if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            if self._try_start(number):
                break
        else:
            raise HarnessError("no free X display number found")
        self.picture_colours = desktop_colours_for(depth)
        self.desktop_path = SHOTS_DIR / f"desktop-{width}x{height}-{len(self.picture_colours)}.png"
        self.desktop_colours = set()
        self.desktop_rgb = b""

    @property
    def name(self):
        return f":{self.number}"

    def _try_start(self, number):
        log = open(os.devnull, "wb")
        proc = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{self.width}x{self.height}x{self.depth}",
                                 "-nolisten", "tcp", "-noreset"], stdout=log, stderr=log,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        log.close()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                return False  # lost a race for the number, or refused
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                try:
                    self.conn = xdisplay.Display(f":{number}")
                except Exception:
                    time.sleep(0.05)
                    continue
                self.proc, self.number = proc, number
                return True
            time.sleep(0.05)
        _stop_pid(proc.pid)
        proc.wait(timeout=5)
        return False

    def stop(self):
        if self.conn is not None:
            try:
                self.conn.close()
            except Exception:
                pass
            self.conn = None
        if self.proc is not None:
            _stop_pid(self.proc.pid)
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            self.proc = None

    def run_tool(self, *args, timeout=30, check=True):
        return subprocess.run(list(args), env=dict(os.environ, DISPLAY=self.name), capture_output=True,
                              timeout=timeout, check=check)

    def put_desktop(self):
        """Shows the desktop picture on the root window and notes the colours
        that the display really shows for it."""
        SHOTS_DIR.mkdir(parents=True, exist_ok=True)
        if not self.desktop_path.exists():
            make_desktop_picture(self.desktop_path, self.width, self.height, self.picture_colours)
        # display exits with 1 even when it has set the picture; the
        # screenshot below is the real test.
        self.run_tool("display", "-window", "root", str(self.desktop_path), check=False)
        shot = self.screenshot(f"desktop-{self.width}x{self.height}x{self.depth}")
        self.desktop_rgb = shot.rgb
        self.desktop_colours = shot.colours()
        if BLACK in self.desktop_colours or len(self.desktop_colours) != len(self.picture_colours):
            raise HarnessError(f"desktop on {self.name} shows {len(self.desktop_colours)} colours")
        return shot

    def screenshot(self, name):
        """The whole screen, kept as build/e2e-shots/NAME.png."""
        SHOTS_DIR.mkdir(parents=True, exist_ok=True)
        path = SHOTS_DIR / f"{name}.png"
        self.run_tool("import", "-window", "root", f"png24:{path}")
        return Image.load(path)

    def windows(self):
        """The mapped top-level windows, topmost last."""
        conn = self.conn
        net_name = conn.intern_atom("_NET_WM_NAME")
        utf8 = conn.intern_atom("UTF8_STRING")
        found = []
        try:
            children = conn.screen().root.query_tree().children
        except xerror.XError:
            return found
        for window in children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                prop = window.get_full_property(net_name, utf8)
                if prop is not None:
                    title = prop.value.decode("utf-8", "replace") if isinstance(prop.value, bytes) else str(prop.value)
                else:
                    name = window.get_wm_name()
                    title = name.decode("latin-1") if isinstance(name, bytes) else (name or "")
                geometry = window.get_geometry()
            except xerror.XError:
                continue  # gone while we looked
            found.append(XWindow(window.id, title, geometry.x, geometry.y, geometry.width, geometry.height))
        return found

    def find(self, title, predicate=None):
        return [w for w in self.windows() if w.title == title and (predicate is None or predicate(w))]

    def wait_window(self, title, timeout, predicate=None):
        return wait_for(lambda: (self.find(title, predicate) or [None])[0], timeout, what=f"window '{title}'")

    def covers_screen(self, window):
        return window.geometry == (0, 0, self.width, self.height)

    def key(self, *keys):
        self.run_tool("xdotool", "key", *keys)

    def key_to(self, window, *keys):
        """Keys for a window that does not cover the screen. Without a window
        manager the keyboard focus follows the pointer, so the pointer goes
        over the window first, as a user's would."""
        self.move_mouse(window.x + window.width // 2, window.y + window.height // 2)
        self.key(*keys)

    def move_mouse(self, x, y):
        self.run_tool("xdotool", "mousemove", str(x), str(y))


# ---------------------------------------------------------------- Wine

class WineSession:
    """The Wine prefix of a run and its persistent server."""

    def __init__(self):
        self.processes = []
        self.display = None
        self.server_running = False
        self.log_dir = pathlib.Path(tempfile.mkdtemp(prefix="rollimar-e2e-logs."))
        wanted = os.environ.get("ROLLIMAR_WINEPREFIX")
        self.temporary = wanted is None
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

    def start(self, exe, *args):
        if not self.server_running:
            raise HarnessError("no display chosen (use_display)")
        return WinProcess(self, exe, args, self.log_dir)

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


# ---------------------------------------------------------------- a test's view

class Displays:
    """The run's Xvfb servers, one per depth and size, started when first
    asked for and kept until the end of the run."""

    def __init__(self, session):
        self.session = session
        self.servers = {}

    def get(self, depth, width=1024, height=768):
        key = (depth, width, height)
        if key not in self.servers:
            server = XServer(depth, width, height)
            try:
                server.put_desktop()
            except BaseException:
                server.stop()
                raise
            self.servers[key] = server
        server = self.servers[key]
        self.session.use_display(server)
        return server

    def close(self):
        for server in self.servers.values():
            server.stop()
        self.servers.clear()


class Rig:
    """What one test works with: the session, a display, and the programs of
    one architecture."""

    def __init__(self, session, displays, arch):
        self.session, self.displays, self.arch = session, displays, arch
        self.scr = artifact(arch, "ROLLIMAR.scr")
        self.screen = None

    def program(self, name):
        return artifact(self.arch, name)

    def use(self, depth=24, width=1024, height=768):
        """Chooses the display and starts from an empty settings section."""
        self.session.kill_all()
        self.screen = self.displays.get(depth, width, height)
        self.session.reg_clear()
        return self.screen

    def finish(self):
        self.session.kill_all()

    def shot_name(self, what):
        return f"{what}-{self.arch}"

    # The saver.
    def start_saver(self, *args):
        return self.session.start(self.scr, *args)

    def saver_window(self, proc, timeout=30):
        """The full-screen saver window once it is up and the wait notice (if
        any) has gone."""
        screen = self.screen
        def ready():
            if not proc.alive():
                raise AssertionError(f"the saver ended early with exit code {proc.returncode}")
            found = screen.find(SAVER_TITLE, screen.covers_screen)
            return found[0] if found and not screen.find(WAIT_NOTICE_TITLE) else None
        return wait_for(ready, timeout, what="the full-screen saver window")

    def shot_until(self, name, predicate, timeout, what):
        """Takes screenshots (kept under NAME) until predicate(shot) holds, and
        returns that shot."""
        def take():
            shot = self.screen.screenshot(self.shot_name(name))
            return shot if predicate(shot) else None
        return wait_for(take, timeout, interval=0.1, what=what)

    def wait_drawing(self, name, timeout=10):
        """A screenshot once the saver has drawn: the screen is no longer the
        desktop (which a new window may show until it paints) and shows at
        least two of its colours (not only the black background)."""
        def drawn(shot):
            return shot.rgb != self.screen.desktop_rgb and len(self.desktop_like(shot.colours())) >= 2
        return self.shot_until(name, drawn, timeout, f"the saver drawing ({name})")

    def desktop_like(self, colours):
        """Those of colours that the desktop shows, as this depth gives them:
        exact at 8 bits (palette entries), else compared as 5-6-5."""
        desktop = self.screen.desktop_colours
        if self.screen.depth == 8:
            return {c for c in colours if c in desktop}
        desktop565 = {to_565(c) for c in desktop}
        return {c for c in colours if to_565(c) in desktop565}

    def foreign_colours(self, colours):
        """Colours that are neither the desktop's nor black."""
        return {c for c in colours if c != BLACK} - self.desktop_like(colours)

    def probe(self, title):
        return probe_texts(self.session, self.program("probe.exe"), title)

    def box_text(self, title):
        """The message text of the box titled `title` (its static controls)."""
        rows = self.probe(title)
        return "\n".join(r["text"] for r in rows if r["kind"] == "child" and r["cls"].lower() == "static"
                         and r["text"])

    def set_value(self, name, kind, data=None):
        """A value of any type in the settings section, written by setvalue.exe."""
        args = [SECTION_SUBKEY, name, kind] + ([data] if data is not None else [])
        code, out = self.session.run(self.program("setvalue.exe"), *args, timeout=30)
        if code != 0:
            raise HarnessError(f"setvalue.exe {' '.join(args)} failed with {code}: {out}")


# ---------------------------------------------------------------- the options dialog
# For test_options.py: the dialog's state as dialogstate.exe reads it, and the
# settings exactly as the registry holds them.

OPTIONS_TITLE = "設定"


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
