"""Edges of the command line and of the run: setting values of any number of
digits are limited like stored ones, --version, an X server that goes away
ends with 1 and says so, a window destroyed while the image helper runs ends
the run with 0 and says so, and the server's enlarging forced by
ROLLIMAR_PRESENTER=server comes back when a window too small for it grows
again."""

import os
import stat
import subprocess

import pytest

import xharness

NO_DISPLAY = dict(os.environ, DISPLAY=":31999")


def run_program(*args, env=None, timeout=10):
    return subprocess.run([str(xharness.PROGRAM), *args], env=env, capture_output=True, text=True, timeout=timeout)


def read_until(run, text, timeout=xharness.DRAW_TIMEOUT):
    """The first line of the program's standard error that holds `text`."""
    while True:
        line = xharness.read_line(run.process.stderr, timeout)
        if not line:
            raise RuntimeError(f"rollimar ended before saying '{text}'")
        if text in line:
            return line


@pytest.mark.parametrize("args,note", [
    (["--width", "2147483648"], "--width 2147483648 taken as 640 (160 to 640 in steps of 80)"),
    (["--max-fps", "4294967296"], "--max-fps 4294967296 taken as 50 (20 to 50 in steps of 5)"),
    (["--width=99999999999999999999999999999999"],
     "--width 99999999999999999999999999999999 taken as 640 (160 to 640 in steps of 80)"),
    (["--max-fps", "-18446744073709551616"], "--max-fps -18446744073709551616 taken as 20 (20 to 50 in steps of 5)"),
])
def test_numbers_of_any_length_are_limited_not_refused(args, note):
    result = run_program(*args, env=NO_DISPLAY)
    assert result.returncode == 1
    assert result.stderr == f"rollimar: {note}\nrollimar: cannot open display ':31999'\n"


def test_version():
    version = (xharness.ROOT / "VERSION").read_text().strip()
    result = run_program("--version", env=NO_DISPLAY)
    assert result.returncode == 0 and result.stdout == f"rollimar (ROLLIMAR Saver) {version}\n"


def test_an_x_server_that_goes_away_ends_it_with_1_and_says_so():
    server = xharness.Xvfb(640, 480, 24)
    run = None
    try:
        run = xharness.start(server, "--window")
        server.process.kill()
        server.process.wait()
        assert run.wait(10) == 1
        assert run.stderr_rest().splitlines()[-1:] == ["rollimar: the X server went away"]
    finally:
        if run:
            xharness.stop(run.process)
        server.stop()


DESTROYING_HELPER = """#!/usr/bin/python3
# Stands in for the image helper while the daemon destroys its window.
import sys
from Xlib import display
connection = display.Display()
connection.create_resource_object("window", int(sys.argv[-1], 16)).destroy()
connection.sync()
"""


def test_a_window_destroyed_while_the_helper_runs_ends_the_run_and_says_so(servers, tmp_path):
    helper = tmp_path / "xscreensaver-getimage"
    helper.write_text(DESTROYING_HELPER)
    helper.chmod(helper.stat().st_mode | stat.S_IXUSR)
    server = servers(24)
    window = server.make_window(10, 10, 320, 240)
    env = server.env(XSCREENSAVER_WINDOW=hex(window.id), PATH=f"{tmp_path}:{os.environ['PATH']}")
    result = run_program("--root", env=env)
    assert result.returncode == 0
    assert result.stderr == f"rollimar: the window {window.id:#x} went away while its picture was read\n"


def test_the_forced_server_enlarging_comes_back_after_a_small_window(servers, started):
    server = servers(24)
    server.set_desktop()
    window = server.make_window(0, 0, 800, 600)
    run = xharness.start(server, "--window-id", hex(window.id), env=server.env(ROLLIMAR_PRESENTER="server"))
    started.append(run)
    assert "enlarged by the server (RENDER" in run.line, run.line
    try:
        window.configure(width=300, height=200)
        server.display.sync()
        assert "window now 300x200; enlarged here" in read_until(run, "window now 300x200")
        window.configure(width=800, height=600)
        server.display.sync()
        assert "window now 800x600; enlarged by the server (RENDER" in read_until(run, "window now 800x600")
    finally:
        window.destroy()
        server.display.sync()
