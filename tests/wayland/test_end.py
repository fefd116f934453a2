"""How a run ends: a key, a button, a pointer move after the grace (not one
inside it, and not the first enter), the stop signals in every state, and a
compositor that goes away or is not there."""

import signal
import subprocess
import time

import pytest

from conftest import BARE_COMPOSITOR, PROGRAM, pointer
from pictures import settled
from test_picture import BACKGROUND

GRACE_S = 1.5


def shown(saver, sway, tmp_path, *args):
    """The program's first frames are on the screen."""
    compositor = sway(BACKGROUND)
    desktop = settled(compositor, "HEADLESS-1", tmp_path, None, path=tmp_path / "desktop.ppm")
    run = saver(compositor, "--verbose", *args)
    settled(compositor, "HEADLESS-1", tmp_path, desktop[2], still=False)
    return compositor, run


def test_a_key_ends_it(sway, saver, tmp_path):
    compositor, run = shown(saver, sway, tmp_path)
    compositor.key("Escape")
    assert run.wait(5) == 0
    assert "ended by a key" in run.stderr()


def test_a_button_ends_it(sway, saver, tmp_path):
    compositor, run = shown(saver, sway, tmp_path)
    # sway gives the pointer a surface on its first motion; one to where it
    # is already is no move.
    pointer(compositor, "wait", 300, "move", 0, 0, "wait", 100, "button", "wait", 100)
    assert run.wait(5) == 0
    assert "ended by a button" in run.stderr()


def test_a_move_inside_the_grace_does_not_end_it_one_after_does(sway, saver, tmp_path):
    compositor, run = shown(saver, sway, tmp_path)
    started = time.monotonic()
    pointer(compositor, "wait", 200, "move", 0, 0, "wait", 100, "move", 30, 20, "wait", 100)
    assert time.monotonic() - started < GRACE_S, "the moves came too late for the grace"
    time.sleep(0.3)
    assert run.running(), run.stderr()
    time.sleep(max(0.0, GRACE_S - (time.monotonic() - started)))
    pointer(compositor, "wait", 300, "move", 0, 0, "wait", 100, "move", 25, 5, "wait", 100)
    assert run.wait(5) == 0
    assert "ended by a pointer move" in run.stderr()


@pytest.mark.parametrize("state", ["running", "compositor stopped", "compositor stopped before the start"])
@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP], ids=lambda s: s.name)
def test_stop_signals_end_it_at_once(sway, saver, tmp_path, sig, state):
    if state == "compositor stopped before the start":
        # The program waits in its first round trip, where only the grace
        # timer after the signal can end it.
        compositor = sway()
        compositor.process.send_signal(signal.SIGSTOP)
        run = saver(compositor)
        time.sleep(0.5)
    else:
        compositor, run = shown(saver, sway, tmp_path)
    if state == "compositor stopped":
        compositor.process.send_signal(signal.SIGSTOP)
        time.sleep(0.2)
    sent = time.monotonic()
    run.process.send_signal(sig)
    code = run.wait(5)
    # A loose bound for a loaded machine; the program ends within 100 ms.
    assert time.monotonic() - sent < 1.0
    assert code == 0, run.stderr()
    compositor.process.send_signal(signal.SIGCONT)


def test_a_compositor_that_goes_away_ends_it_with_a_message(sway, saver, tmp_path):
    compositor, run = shown(saver, sway, tmp_path)
    compositor.process.kill()
    assert run.wait(5) == 1
    assert "rollimar-wayland: the compositor went away" in run.stderr()


def test_no_compositor_names_the_socket(tmp_path):
    env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": str(tmp_path), "WAYLAND_DISPLAY": "wayland-9"}
    result = subprocess.run([str(PROGRAM)], env=env, capture_output=True, text=True, timeout=10)
    assert result.returncode == 1
    assert result.stderr.startswith(f"rollimar-wayland: no Wayland compositor at {tmp_path}/wayland-9: "), result.stderr


def test_a_compositor_without_a_layer_shell_is_named(tmp_path):
    runtime = tmp_path / "run"
    runtime.mkdir(mode=0o700)
    env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": str(runtime)}
    compositor = subprocess.Popen([str(BARE_COMPOSITOR), "wayland-bare"], env=env, stdout=subprocess.PIPE,
                                  start_new_session=True)
    try:
        assert compositor.stdout.readline() == b"ready\n"
        result = subprocess.run([str(PROGRAM)], env=dict(env, WAYLAND_DISPLAY="wayland-bare"), capture_output=True,
                                text=True, timeout=10)
    finally:
        compositor.terminate()
        compositor.wait(5)
    assert result.returncode == 1
    assert result.stderr == ("rollimar-wayland: the compositor offers no zwlr_layer_shell_v1 (the wlroots layer "
                             "shell), so nothing can cover its outputs\n")
