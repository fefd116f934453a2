"""Fixtures of the Wayland tests: a headless sway per test, the program and
the tools beside it, and the programs a test starts, ended by their ids."""

import os
import pathlib
import signal
import subprocess
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))

from testkit import wayland  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("ROLLIMAR_WAYLAND_BUILD", ROOT / "build" / "wayland"))
PROGRAM = BUILD / "src" / "wayland" / "rollimar-wayland"
POINTER = BUILD / "tests" / "wayland" / "rollimar_test_pointer"
RENDER = BUILD / "tools" / "render" / "rollimar-render"
BARE_COMPOSITOR = BUILD / "tests" / "wayland" / "rollimar_test_bare_compositor"


@pytest.fixture
def sway():
    """A fresh headless sway; its first output is HEADLESS-1 at 640x480."""
    made = []

    def start(config=(), mode="640x480"):
        compositor = wayland.Sway(config)
        made.append(compositor)
        compositor.output("HEADLESS-1", "mode", mode)
        return compositor

    yield start
    for compositor in made:
        compositor.stop()


class Saver:
    """rollimar-wayland running on a sway, its standard error read on demand."""

    def __init__(self, compositor, args, env):
        self.compositor = compositor
        self.process = subprocess.Popen([str(PROGRAM), *args], env=compositor.env(**env), stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, start_new_session=True)

    def wait(self, timeout):
        return self.process.wait(timeout)

    def running(self):
        return self.process.poll() is None

    def stderr(self):
        """Everything it said, once it has ended."""
        return self.process.stderr.read().decode()

    def end(self, sig=signal.SIGTERM, timeout=5):
        """Sends the signal; the exit code and what it said."""
        self.process.send_signal(sig)
        return self.process.wait(timeout), self.stderr()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait(5)


@pytest.fixture
def saver():
    """Starts the program on a sway; whatever still runs at the end is killed."""
    started = []

    def start(compositor, *args, **env):
        run = Saver(compositor, args, env)
        started.append(run)
        return run

    yield start
    for run in started:
        run.stop()


def pointer(compositor, *steps):
    """Plays the steps with the tests' virtual pointer (see pointer_client.cpp)."""
    subprocess.run([str(POINTER), *map(str, steps)], env=compositor.env(), check=True, timeout=30)
