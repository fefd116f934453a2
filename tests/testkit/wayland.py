"""A headless sway for tests: started as an unprivileged user (sway refuses
to run as root) with its own runtime folder and socket, so that several can
run side by side; outputs made and changed over its IPC socket, screenshots
with grim, keys with wtype. Clients run as root and reach it through
env()."""

from __future__ import annotations

import json
import os
import pathlib
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
from typing import Iterable, Optional

from .waiting import wait_for

USER = "rollimar-sway"


def ensure_user() -> pwd.struct_passwd:
    """The system user sway runs as, made on first use."""
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", USER],
                       check=True)
        return pwd.getpwnam(USER)


def read_rgb(png: pathlib.Path) -> tuple[int, int, bytes]:
    """Width, height and the RGB bytes (rows top-down) of a picture."""
    size = subprocess.run(["identify", "-format", "%w %h", str(png)], check=True, capture_output=True,
                          text=True).stdout.split()
    pixels = subprocess.run(["convert", str(png), "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return int(size[0]), int(size[1]), pixels


def read_ppm(path: pathlib.Path) -> tuple[int, int, bytes]:
    """Width, height and the RGB bytes of a binary PPM picture (P6, 8 bits)."""
    data = path.read_bytes()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"{path} is not an 8-bit binary PPM picture")
    width, height = int(fields[1]), int(fields[2])
    return width, height, fields[4][:3 * width * height]


class Sway:
    """One headless sway with the software renderer and no input devices.
    `config` lines go into its configuration (xwayland is off)."""

    def __init__(self, config: Iterable[str] = ()):
        user = ensure_user()
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="rollimar-sway-"))
        self.runtime = self.folder / "run"
        self.runtime.mkdir(mode=0o700)
        os.chown(self.runtime, user.pw_uid, user.pw_gid)
        os.chmod(self.folder, 0o755)
        self.config = self.folder / "config"
        self.config.write_text("\n".join(["xwayland disable", *config]) + "\n")
        self.log = self.folder / "sway.log"
        env = {"PATH": "/usr/bin:/bin", "HOME": str(self.runtime), "XDG_RUNTIME_DIR": str(self.runtime),
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups", "sway", "-c",
                 str(self.config)], env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            self.socket = wait_for(self._socket, 10, what="the sway socket")
            self.ipc = wait_for(self._ipc, 10, what="the sway IPC socket")
            wait_for(lambda: self.outputs(), 10, what="the first output")
        except BaseException:
            self.stop()
            raise

    def _socket(self) -> Optional[str]:
        self._check_running()
        names = [p.name for p in self.runtime.glob("wayland-*") if not p.name.endswith(".lock")]
        return names[0] if names else None

    def _ipc(self) -> Optional[pathlib.Path]:
        found = list(self.runtime.glob("sway-ipc.*.sock"))
        return found[0] if found else None

    def _check_running(self) -> None:
        if self.process.poll() is not None:
            raise RuntimeError(f"sway ended with {self.process.returncode}: {self.log.read_text()[-2000:]}")

    def env(self, **extra: str) -> dict[str, str]:
        """The environment of a client of this sway."""
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DISPLAY")}
        env.update(XDG_RUNTIME_DIR=str(self.runtime), WAYLAND_DISPLAY=self.socket)
        env.update(extra)
        return env

    def msg(self, *args: str) -> str:
        """swaymsg over this sway's IPC socket; raises on failure."""
        result = subprocess.run(["swaymsg", "-s", str(self.ipc), *args], capture_output=True, text=True, timeout=10)
        if result.returncode != 0:
            raise RuntimeError(f"swaymsg {' '.join(args)}: {result.stdout}{result.stderr}")
        return result.stdout

    def outputs(self) -> list[dict]:
        """The outputs sway reports (get_outputs), in its order."""
        return json.loads(self.msg("-r", "-t", "get_outputs"))

    def create_output(self) -> str:
        """A new headless output; its name."""
        before = {o["name"] for o in self.outputs()}
        self.msg("create_output")
        return wait_for(lambda: next((o["name"] for o in self.outputs() if o["name"] not in before), None), 10,
                        what="the new output")

    def output(self, name: str, *command: str) -> None:
        """`output NAME ...`, e.g. output("HEADLESS-1", "mode", "640x480")."""
        self.msg("output", name, *command)

    def screenshot(self, name: str, path: pathlib.Path) -> tuple[int, int, bytes]:
        """The output's pixels through grim (without the cursor), kept at
        path as a PPM picture, which has no size limit."""
        subprocess.run(["grim", "-t", "ppm", "-o", name, str(path)], env=self.env(), check=True, timeout=20)
        return read_ppm(path)

    def save_png(self, name: str, path: pathlib.Path) -> None:
        """The output's pixels through grim as a PNG picture."""
        subprocess.run(["grim", "-o", name, str(path)], env=self.env(), check=True, timeout=20)

    def key(self, key: str = "Escape") -> None:
        """One key press and release by a virtual keyboard that lasts long
        enough for the press to arrive."""
        subprocess.run(["wtype", "-s", "200", "-k", key], env=self.env(), check=True, timeout=10)

    def stop(self) -> None:
        """Ends sway (by its process id) and removes its folder."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGCONT)
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        shutil.rmtree(self.folder, ignore_errors=True)
