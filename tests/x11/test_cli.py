"""rollimar's command line and ends: usage errors with exit 2, windows and
visuals it cannot use with exit 1, the stop signals at once with 0, the
built-in picture when there is no desktop to read."""

import os
import signal
import subprocess
import time

import pytest

import xharness


def run_program(*args, env=None, timeout=10):
    return subprocess.run([str(xharness.PROGRAM), *args], env=env, capture_output=True, text=True,
                          timeout=timeout)


@pytest.mark.parametrize("args,message", [
    (["--max-fps", "abc"], "rollimar: option '--max-fps': 'abc' is not a number"),
    (["--width"], "rollimar: option '--width' needs a value"),
    (["--window-id", "zz"], "rollimar: option '--window-id': 'zz' is not a window id"),
    (["--lock"], "rollimar: unknown option '--lock' (see --help)"),
])
def test_usage_errors_give_one_line_and_exit_2(args, message):
    result = run_program(*args, env=dict(os.environ, DISPLAY=":31999"))
    assert result.returncode == 2
    assert result.stderr == message + "\n"


def test_a_value_it_changes_is_noted_on_standard_error():
    result = run_program("--max-fps", "52", "--width=300", env=dict(os.environ, DISPLAY=":31999"))
    assert result.returncode == 1
    assert result.stderr == ("rollimar: --max-fps 52 taken as 50 (20 to 50 in steps of 5)\n"
                             "rollimar: --width 300 taken as 240 (160 to 640 in steps of 80)\n"
                             "rollimar: cannot open display ':31999'\n")


def test_help_lists_the_options():
    result = run_program("--help")
    assert result.returncode == 0
    assert "--max-fps N" in result.stdout and "--window-id ID" in result.stdout


def test_a_window_or_display_that_is_not_there_gives_exit_1(servers):
    server = servers(24)
    result = run_program("--window-id", "0x7fff01", env=server.env())
    assert result.returncode == 1
    assert result.stderr == f"rollimar: no window 0x7fff01 on display {server.name}\n"
    result = run_program("--root", env=server.env(XSCREENSAVER_WINDOW="0x7fff02"))
    assert result.returncode == 1 and "no window 0x7fff02" in result.stderr
    result = run_program(env=dict(os.environ, DISPLAY=":31999"))
    assert result.returncode == 1
    assert result.stderr == "rollimar: cannot open display ':31999'\n"


def test_a_visual_it_cannot_draw_on_gives_exit_1(servers):
    server = servers(15, 640, 480)
    result = run_program("--window", env=server.env())
    assert result.returncode == 1
    assert "cannot draw on a TrueColor visual of depth 15" in result.stderr


@pytest.mark.parametrize("signal_number", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT,
                                           signal.SIGPIPE])
def test_a_stop_signal_ends_it_at_once_with_0(servers, started, signal_number):
    server = servers(24)
    server.set_desktop()
    run = xharness.start(server, "--window", "--max-fps", "20")
    started.append(run)
    # The signal comes while it runs its frames.
    server.wait_drawn(server.display.create_resource_object("window", run.window), *run.size)
    sent = time.monotonic()
    os.kill(run.process.pid, signal_number)
    code = run.wait(2)
    elapsed = time.monotonic() - sent
    assert code == 0
    # Room for a loaded machine and the sanitizers (118 ms seen there); a
    # signal that is not taken leaves it running for the whole wait.
    assert elapsed < 0.5, f"ended {elapsed * 1000:.0f} ms after the signal"


def test_no_desktop_to_read_gives_the_built_in_picture_once(servers):
    server = servers(24)
    # A window wholly off the screen has no desktop under it.
    window = server.make_window(3000, 3000, 320, 240)
    result = run_program("--window-id", hex(window.id), "--frames", "5", env=server.env())
    assert result.returncode == 0
    assert result.stderr == ("rollimar: no desktop picture (the window lies off the screen); "
                             "showing a built-in picture\n")
    window.destroy()
    server.display.sync()


def test_the_program_limits_and_steps_what_it_is_given(servers):
    server = servers(24)
    server.set_desktop()
    window = server.make_window(0, 0, 320, 240)
    run = xharness.start(server, "--window-id", hex(window.id), "--frames", "1", "--max-fps", "49", "--width", "399",
                         "--windowed", "--no-resample", "--fps")
    assert run.wait(5) == 0
    assert "cap 45 fps, frame 320x240, windowed, no resample, figure" in run.line
    window.destroy()
    server.display.sync()


def test_garbage_where_the_window_is_named_is_said_plainly(servers):
    server = servers(24)
    server.set_desktop()
    result = run_program("--root", "--frames", "2", env=server.env(XSCREENSAVER_WINDOW="window-7"))
    assert result.returncode == 0
    assert result.stderr == ("rollimar: XSCREENSAVER_WINDOW 'window-7' is not a window id; "
                             "drawing on the root window\n")

    # A virtual root whose id has the top bit set is named as the 32 bits it is.
    from Xlib import Xatom
    child = server.make_window(0, 0, 10, 10)
    child.change_property(server.display.intern_atom("__SWM_VROOT"), Xatom.WINDOW, 32, [0xFFFFFFF0])
    server.display.sync()
    try:
        result = run_program("--root", "--frames", "2", env=server.env())
        assert result.returncode == 1
        assert result.stderr == f"rollimar: no window 0xfffffff0 on display {server.name}\n"
    finally:
        child.destroy()
        server.display.sync()
