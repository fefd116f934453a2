"""What a hostile or odd compositor does: outputs of odd sizes and one 16384
pixels wide, twenty outputs, and a compositor stopped and continued while
the program runs."""

import signal
import subprocess
import time

import pytest

from conftest import PROGRAM
from pictures import differing, enlarge, render, settled
from test_end import shown
from test_picture import BACKGROUND, desktop_of, start_still


@pytest.mark.parametrize("mode", ["641x479", "16384x240"])
def test_odd_sizes_show_the_renderers_frame(sway, saver, tmp_path, mode):
    compositor = sway(BACKGROUND, mode=mode)
    desktop_path, desktop = desktop_of(compositor, tmp_path)
    run = start_still(saver, compositor)
    frame = render(desktop_path, tmp_path, "--frame-size")
    shot = settled(compositor, "HEADLESS-1", tmp_path, desktop[2], timeout=30)
    assert differing(shot, enlarge(frame, shot[0], shot[1])) == 0
    code, said = run.end()
    assert code == 0, said


def test_twenty_outputs_are_covered(sway, saver, tmp_path):
    compositor = sway(BACKGROUND, mode="320x240")
    names = ["HEADLESS-1"]
    for index in range(1, 20):
        names.append(compositor.create_output())
        compositor.output(names[-1], "mode", "320x240", "position", str(320 * index), "0")
    desktop_path, desktop = desktop_of(compositor, tmp_path)
    run = start_still(saver, compositor)
    frame = enlarge(render(desktop_path, tmp_path, "--frame-size"), 320, 240)
    for name in names:
        assert differing(settled(compositor, name, tmp_path, b""), frame) == 0, name
    compositor.key("Escape")
    assert run.wait(5) == 0


def test_a_stopped_compositor_holds_the_frames_and_they_go_on_after(sway, saver, tmp_path):
    compositor, run = shown(saver, sway, tmp_path)
    compositor.process.send_signal(signal.SIGSTOP)
    time.sleep(1.5)
    compositor.process.send_signal(signal.SIGCONT)
    first = compositor.screenshot("HEADLESS-1", tmp_path / "a.png")
    time.sleep(0.3)
    assert compositor.screenshot("HEADLESS-1", tmp_path / "b.png") != first, "the frames stand still"
    assert run.running()
    compositor.key("Escape")
    assert run.wait(5) == 0


# UBSan checks each virtual call's object through a pipe of its own, which it
# cannot open then, and reports a fault that is not there.
@pytest.mark.skipif(b"AddressSanitizer" in PROGRAM.read_bytes(),
                    reason="the sanitizers' runtime needs file descriptors of its own")
def test_running_out_of_file_descriptors_anywhere_gives_a_message(sway, tmp_path):
    """With ever more descriptors allowed the program first cannot connect,
    then cannot make shared memory, then cannot send a buffer, and at last
    runs: each failure an exit code 1 with a message, never a crash."""
    compositor = sway()
    messages = set()
    # Below 5 the loader cannot open the libraries the program needs.
    for limit in range(5, 40):
        result = subprocess.run(["prlimit", f"--nofile={limit}", str(PROGRAM), "--frames", "3"], capture_output=True,
                                text=True, env=compositor.env(), timeout=20)
        if result.returncode == 0:
            break
        assert result.returncode == 1, (limit, result.returncode, result.stderr)
        last = result.stderr.strip().splitlines()[-1]
        assert last.startswith("rollimar-wayland: ") and "Too many open files" in last, (limit, result.stderr)
        messages.add(last.split(":")[1].strip())
    else:
        pytest.fail("the program never ran")
    assert any(m.startswith("cannot make") for m in messages), messages
