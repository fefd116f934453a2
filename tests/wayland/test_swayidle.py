"""swayidle starts the program when the seat has been idle (on a headless
sway idle time passes, as there are no input devices), with -w it waits for
it, and the program ends on the user's key by itself."""

import shlex
import subprocess

from conftest import PROGRAM
from pictures import settled
from test_picture import BACKGROUND
import testkit


def test_swayidle_starts_it_and_a_key_ends_it(sway, tmp_path):
    compositor = sway(BACKGROUND)
    desktop = settled(compositor, "HEADLESS-1", tmp_path, None, path=tmp_path / "desktop.ppm")
    log = tmp_path / "saver.log"
    command = f"{shlex.quote(str(PROGRAM))} --verbose 2>>{shlex.quote(str(log))}"
    idle = subprocess.Popen(["swayidle", "-w", "timeout", "1", command], env=compositor.env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        settled(compositor, "HEADLESS-1", tmp_path, desktop[2], still=False)
        compositor.key("Escape")
        testkit.wait_for(lambda: log.exists() and "ended by a key" in log.read_text(), 10, what="the key's end")
        assert idle.poll() is None
    finally:
        idle.terminate()
        idle.wait(5)
