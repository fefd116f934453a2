"""Private X servers: an Xvfb per depth and size with a known picture on its
root window, its top-level windows, screenshots, and XTEST input; nested
Xephyr displays of several monitors; and displays that change while programs
run: an Xvfb whose RandR mode changes (grows, shrinks, its output off and on)
and an Xorg server with the dummy driver whose outputs come and go."""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import tempfile
from dataclasses import dataclass

from Xlib import X
from Xlib import error as xerror

from testkit import PrivateServer, wait_for

from .images import BLACK, Image, desktop_colours_for, make_desktop_picture
from .paths import SHOTS_DIR
from .processes import HarnessError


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


class XServer(PrivateServer):
    """A private Xvfb with a known picture on its root window."""

    def __init__(self, depth, width=1024, height=768):
        self.depth, self.width, self.height = depth, width, height
        super().__init__(*self._server())
        self.picture_colours = desktop_colours_for(depth)
        self.desktop_path = SHOTS_DIR / f"desktop-{width}x{height}-{len(self.picture_colours)}.png"
        self.desktop_colours = set()
        self.desktop_rgb = b""

    def _server(self):
        """The server's command and environment (None: this process's)."""
        return ["Xvfb", "-screen", "0", f"{self.width}x{self.height}x{self.depth}", "-nolisten", "tcp",
                "-noreset"], None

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
        # Into a name of this process's own first: runs side by side take
        # screenshots of the same name (the desktops of their servers).
        part = path.with_name(f".{os.getpid()}.{path.name}")
        self.run_tool("import", "-window", "root", f"png24:{part}")
        shot = Image.load(part)
        os.replace(part, path)
        shot.path = path
        return shot

    def windows(self):
        """The mapped top-level windows that can show something, topmost last.
        InputOnly windows draw nothing (Wine's desktop process maps one over
        the whole screen at times, around unmanaged full-screen windows)."""
        conn = self.display
        net_name = conn.intern_atom("_NET_WM_NAME")
        utf8 = conn.intern_atom("UTF8_STRING")
        found = []
        try:
            children = conn.screen().root.query_tree().children
        except xerror.XError:
            return found
        for window in children:
            try:
                attributes = window.get_attributes()
                if attributes.map_state != X.IsViewable or attributes.win_class == X.InputOnly:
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


def modeline(width, height, refresh=60):
    """A plain modeline for a mode of that size ("clock h-timings v-timings",
    as `xrandr --newmode` takes it); the servers here show no real signal, so
    only its size matters."""
    htotal, vtotal = width + 160, height + 30
    clock = htotal * vtotal * refresh / 1e6
    return [f"{clock:.2f}", str(width), str(width + 48), str(width + 80), str(htotal),
            str(height), str(height + 3), str(height + 8), str(vtotal)]


class RandrDisplay:
    """What the RandR servers share: modes added by name, output changes with
    `xrandr`, and the root's size and the active monitors read back from the
    server. The server must run with -noreset, or every mode added goes with
    the last client."""

    def xrandr(self, *args):
        result = self.run_tool("xrandr", *map(str, args), check=False)
        if result.returncode != 0:
            raise HarnessError(f"xrandr {' '.join(map(str, args))} on {self.name} failed: "
                               f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode(errors="replace")

    def ensure_mode(self, output, width, height):
        """The name of a mode of that size that `output` can show, added when
        the server does not have it yet."""
        name = f"{width}x{height}_rollimar"
        if name not in self.xrandr("--query"):
            self.xrandr("--newmode", name, *modeline(width, height))
        if name not in self._output_modes(output):
            self.xrandr("--addmode", output, name)
        return name

    def _output_modes(self, output):
        # An output's modes follow its line, indented by three blanks; modes
        # of no output come last, indented by two.
        text, modes, inside = self.xrandr("--query"), [], False
        for line in text.splitlines():
            if not line.startswith(" "):
                inside = line.split()[0] == output
            elif inside and re.match(r"   \S", line):
                modes.append(line.split()[0])
        return modes

    def root_size(self):
        """(width, height) of the root window as xdpyinfo reads it now."""
        text = self.run_tool("xdpyinfo").stdout.decode(errors="replace")
        found = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", text)
        if not found:
            raise HarnessError(f"xdpyinfo gave no dimensions for {self.name}")
        return int(found.group(1)), int(found.group(2))

    def active_monitors(self):
        """{output: (x, y, width, height)} of the monitors RandR shows now."""
        monitors = {}
        for line in self.xrandr("--listactivemonitors").splitlines()[1:]:
            found = re.search(r"(\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+)\s+(\S+)$", line.strip())
            if found:
                w, h, x, y, name = found.groups()
                monitors[name] = (int(x), int(y), int(w), int(h))
        return monitors

    def _resized(self):
        """Keeps width and height (what covers_screen compares with) the
        root's."""
        self.width, self.height = self.root_size()


class ResizableServer(RandrDisplay, XServer):
    """An Xvfb whose one output ("screen") changes its mode while programs
    run. Xvfb cannot grow past the size it started with, so it starts at
    `largest` and is set to (width, height) at once; every later size must
    fit within `largest`.

        screen = ResizableServer(24, 1024, 768, largest=(1920, 1200))
        screen.set_size(1600, 900)    # grow
        screen.set_size(800, 600)     # shrink
        screen.output_off()           # the only output off (a sleeping monitor)
        screen.output_on()            # back at the size it had
    """

    OUTPUT = "screen"

    def __init__(self, depth, width=1024, height=768, largest=(1920, 1200)):
        self.largest = tuple(largest)
        if width > self.largest[0] or height > self.largest[1]:
            raise HarnessError(f"{width}x{height} does not fit within {self.largest}")
        super().__init__(depth, *self.largest)
        self.on_size = None
        try:
            self.set_size(width, height)
        except BaseException:
            self.stop()
            raise
        # The desktop picture is made for the size at start.
        self.desktop_path = SHOTS_DIR / f"desktop-{width}x{height}-{len(self.picture_colours)}.png"

    def set_size(self, width, height):
        """Sets the output's mode and the screen to width x height."""
        if width > self.largest[0] or height > self.largest[1]:
            raise HarnessError(f"{width}x{height} does not fit within {self.largest}")
        mode = self.ensure_mode(self.OUTPUT, width, height)
        self.xrandr("--output", self.OUTPUT, "--mode", mode, "--fb", f"{width}x{height}")
        self.on_size = (width, height)
        self._resized()

    def output_off(self):
        """Turns the only output off; the screen keeps its size (xrandr
        refuses the change without one)."""
        width, height = self.root_size()
        self.xrandr("--output", self.OUTPUT, "--off", "--fb", f"{width}x{height}")

    def output_on(self):
        """Turns the output on again at the size it had."""
        self.set_size(*self.on_size)


class DummyServer(RandrDisplay, XServer):
    """An Xorg server with the dummy video driver: outputs DUMMY0 (on, the
    primary) to DUMMY15 that come and go while programs run, on a screen of
    up to `virtual` pixels. Made from a generated config in a temporary
    folder, with its log there too; the folder goes with the server.

        screen = DummyServer(24, 1024, 768)
        screen.add_output("DUMMY1", 1280, 1024, right_of="DUMMY0")
        screen.remove_output("DUMMY1")

    Keep one output on while Wine programs run: Wine 8's server crashes when
    a program exits while none is on."""

    PRIMARY = "DUMMY0"

    def __init__(self, depth=24, width=1024, height=768, virtual=(4096, 2160)):
        if shutil.which("Xorg") is None:
            raise HarnessError("Xorg is missing (tools/setup installs xserver-xorg-core and the dummy driver)")
        self.virtual = tuple(virtual)
        self.folder = tempfile.mkdtemp(prefix="rollimar-xorg.")
        os.mkdir(os.path.join(self.folder, "conf.d"))
        self.config = os.path.join(self.folder, "xorg.conf")
        with open(self.config, "w") as out:
            out.write(self._config_text(depth))
        try:
            super().__init__(depth, width, height)
            self.set_output(self.PRIMARY, width, height, primary=True)
        except BaseException:
            self.stop()
            raise

    def _config_text(self, depth):
        return f"""Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 512000
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth {depth}
  SubSection "Display"
    Depth {depth}
    Virtual {self.virtual[0]} {self.virtual[1]}
  EndSubSection
EndSection
"""

    def _server(self):
        # As root, Xorg takes a config and a log from anywhere; -sharevts and
        # -novtswitch keep it off the machine's consoles.
        return ["Xorg", "-config", self.config, "-configdir", os.path.join(self.folder, "conf.d"), "-logfile",
                os.path.join(self.folder, "Xorg.log"), "-noreset", "-nolisten", "tcp", "-novtswitch",
                "-sharevts"], None

    def set_output(self, output, width, height, right_of=None, primary=False):
        """Turns `output` on (or changes it) at width x height, right of
        another output when given."""
        mode = self.ensure_mode(output, width, height)
        args = ["--output", output, "--mode", mode]
        if right_of:
            args += ["--right-of", right_of]
        if primary:
            args += ["--primary"]
        self.xrandr(*args)
        # The dummy driver marks an output connected only when the server
        # probes its outputs again, as a real hot-plug makes it do; until then
        # Wine, which reads the current state without a probe, leaves the new
        # monitor out. A query is such a probe.
        self.xrandr("--query")
        self._resized()

    def add_output(self, output, width, height, right_of=PRIMARY):
        """A monitor attached right of another one (the primary by default)."""
        self.set_output(output, width, height, right_of=right_of)

    def remove_output(self, output):
        """A monitor detached: its output goes off and the screen shrinks to
        the outputs left."""
        self.xrandr("--output", output, "--off")
        self._resized()

    def stop(self):
        try:
            super().stop()
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)


class NestedServer(XServer):
    """A display of several monitors: a nested Xephyr with Xinerama heads on
    a host Xvfb of the root's size. `heads` are (x, y, width, height) in root
    coordinates, the primary first, all of one depth. Wine takes the heads as its monitors when
    its X11 driver does not use XRandR. The pointer is moved by warping it:
    XTEST motion stops at the edge of the first head."""

    def __init__(self, heads, depth=24):
        self.heads = [tuple(head) for head in heads]
        width = max(x + w for x, _, w, _ in self.heads)
        height = max(y + h for _, y, _, h in self.heads)
        self.host = XServer(24, width, height)
        try:
            super().__init__(depth, width, height)
        except BaseException:
            self.host.stop()
            raise

    def _server(self):
        args = ["Xephyr", "+xinerama", "-nolisten", "tcp", "-noreset"]
        for x, y, w, h in self.heads:
            args += ["-origin", f"{x},{y}", "-screen", f"{w}x{h}x{self.depth}"]
        return args, dict(os.environ, DISPLAY=self.host.name)

    def stop(self):
        try:
            super().stop()
        finally:
            self.host.stop()

    def move_mouse(self, x, y):
        self.display.screen().root.warp_pointer(x, y)
        self.display.sync()
