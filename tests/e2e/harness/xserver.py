"""Private X servers: an Xvfb per depth and size with a known picture on its
root window, its top-level windows, screenshots, and XTEST input; and nested
Xephyr displays of several monitors."""

from __future__ import annotations

import os
import subprocess
import time
from dataclasses import dataclass

from Xlib import X
from Xlib import display as xdisplay
from Xlib import error as xerror

from .images import BLACK, Image, desktop_colours_for, make_desktop_picture
from .paths import SHOTS_DIR
from .processes import HarnessError, stop_pid, wait_for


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
        return self._launch(number, ["Xvfb", f":{number}", "-screen", "0", f"{self.width}x{self.height}x{self.depth}",
                                     "-nolisten", "tcp", "-noreset"], os.environ)

    def _launch(self, number, args, env):
        """Starts the server of `args` as display `number`; False when it
        lost the number to another or did not come up."""
        log = open(os.devnull, "wb")
        proc = subprocess.Popen(args, env=env, stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                                start_new_session=True)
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
        stop_pid(proc.pid)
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
            stop_pid(self.proc.pid)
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
        """The mapped top-level windows that can show something, topmost last.
        InputOnly windows draw nothing (Wine's desktop process maps one over
        the whole screen at times, around unmanaged full-screen windows)."""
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
            super().__init__(depth, width, height, first_number=self.host.number + 1)
        except BaseException:
            self.host.stop()
            raise

    def _try_start(self, number):
        args = ["Xephyr", f":{number}", "+xinerama", "-nolisten", "tcp", "-noreset"]
        for x, y, w, h in self.heads:
            args += ["-origin", f"{x},{y}", "-screen", f"{w}x{h}x{self.depth}"]
        return self._launch(number, args, dict(os.environ, DISPLAY=self.host.name))

    def stop(self):
        try:
            super().stop()
        finally:
            self.host.stop()

    def move_mouse(self, x, y):
        self.conn.screen().root.warp_pointer(x, y)
        self.conn.sync()
