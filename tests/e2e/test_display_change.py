"""End-to-end tests of the saver through display changes while it runs: an
Xvfb whose mode grows and shrinks and whose only output goes off and on, and
an Xorg dummy server that gains a monitor right of the primary and loses it.
After each change the saver window covers the new screen and every monitor
shows the stretched frame; after the mouse grace (which starts again with the
change, as the server may move the pointer with the screen) the mouse on any
monitor ends it, and so does a key. One display per test, each change
sequence run once per architecture."""

import time

import harness
from harness import BLACK

START_TIMEOUT = 30
EXIT_TIMEOUT = 10
# Wine notices the change, the saver looks at the displays every 250 ms and
# draws on the new screen from its next frame.
CHANGE_TIMEOUT = 15
GRACE_MS = 1500
# The frame's black border stretched over a monitor: the picture's edges lie
# within this many pixels of the monitor's edges.
BORDER_SLACK = 8


def every_monitor_shows_the_saver(rig, monitors, name):
    """Waits until the saver window covers the screen and every monitor of
    `monitors` ((x, y, width, height), in root coordinates) shows the frame
    stretched over it: the desktop's colours and nothing foreign, a black
    border on each edge of the monitor, and the picture reaching close to
    them, which neither the live desktop nor a window of the old size shows."""
    screen = rig.screen

    def shows(shot):
        for x, y, w, h in monitors:
            part = shot.crop(x, y, w, h)
            colours = part.colours()
            if len(rig.desktop_like(colours)) < 2 or rig.foreign_colours(colours):
                return False
            edges = ((0, 0, w, 1), (0, h - 1, w, 1), (0, 0, 1, h), (w - 1, 0, 1, h))
            if any(part.colours(*edge) != {BLACK} for edge in edges):
                return False
            left, top, width, height = part.non_black_box()
            if max(left, top, w - (left + width), h - (top + height)) > BORDER_SLACK:
                return False
        return True

    harness.wait_for(lambda: screen.find(harness.SAVER_TITLE, screen.covers_screen), CHANGE_TIMEOUT,
                     what=f"the saver window over {screen.width}x{screen.height} ({name})")
    return rig.shot_until(f"display-change-{name}", shows, CHANGE_TIMEOUT, f"every monitor showing the saver ({name})")


def mouse_ends_it_after_the_grace(screen, proc, x, y):
    """Moves on the monitor at (x, y) once the grace that started with the
    last change is over; the saver ends."""
    assert harness.holds_for(proc.alive, GRACE_MS / 1000 + 0.3), "the saver ended without input"
    screen.move_mouse(x, y)
    screen.move_mouse(x + 5, y + 5)
    assert proc.wait(EXIT_TIMEOUT) == 0


def test_saver_follows_the_resolution_and_the_output_off_and_on(rig):
    screen = rig.use_resizable(24, 1024, 768, largest=(1280, 1024))

    proc = rig.start_saver("/s")
    rig.saver_window(proc, START_TIMEOUT)
    every_monitor_shows_the_saver(rig, [(0, 0, 1024, 768)], rig.shot_name("start"))
    screen.set_size(1280, 1024)
    every_monitor_shows_the_saver(rig, [(0, 0, 1280, 1024)], rig.shot_name("grown"))
    screen.set_size(800, 600)
    every_monitor_shows_the_saver(rig, [(0, 0, 800, 600)], rig.shot_name("shrunk"))
    # A monitor that sleeps: while no output is on there is nothing to show;
    # when it comes back the window is laid over it again and takes keys.
    screen.output_off()
    assert harness.holds_for(proc.alive, 1.0), "the saver ended while the output was off"
    screen.output_on()
    every_monitor_shows_the_saver(rig, [(0, 0, 800, 600)], rig.shot_name("output-back"))
    screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0

    # The mouse in the area a larger mode added, after the output went off
    # and came back.
    screen.set_size(1024, 768)
    proc = rig.start_saver("/s")
    rig.saver_window(proc, START_TIMEOUT)
    screen.set_size(1280, 1024)
    screen.output_off()
    # Kept on purpose: the monitor sleeps a while before it comes back.
    time.sleep(0.5)
    screen.output_on()
    every_monitor_shows_the_saver(rig, [(0, 0, 1280, 1024)], rig.shot_name("grown-back"))
    mouse_ends_it_after_the_grace(screen, proc, 1200, 960)


def test_saver_covers_a_monitor_added_and_leaves_it_when_removed(rig):
    screen = rig.use_dummy(1024, 768)
    primary = (0, 0, 1024, 768)
    added = (1024, 0, 1280, 1024)

    # A monitor attached right of the primary: both show the saver, and the
    # mouse on either ends it after the grace.
    for x, y, w, h in (added, primary):
        proc = rig.start_saver("/s")
        rig.saver_window(proc, START_TIMEOUT)
        screen.add_output("DUMMY1", 1280, 1024)
        every_monitor_shows_the_saver(rig, [primary, added], rig.shot_name("monitor-added"))
        mouse_ends_it_after_the_grace(screen, proc, x + w // 2, y + h // 2)
        screen.remove_output("DUMMY1")

    # Attached and detached again with the pointer on it (put there during
    # the grace the change started): the server moves the pointer onto the
    # primary, which is no user's move; the window shrinks back to the
    # primary, which shows the saver, and a key ends it.
    proc = rig.start_saver("/s")
    rig.saver_window(proc, START_TIMEOUT)
    screen.add_output("DUMMY1", 1280, 1024)
    every_monitor_shows_the_saver(rig, [primary, added], rig.shot_name("monitor-attached"))
    screen.move_mouse(added[0] + 1000, added[1] + 900)
    assert harness.holds_for(proc.alive, GRACE_MS / 1000 + 0.3), "the saver ended without input"
    screen.remove_output("DUMMY1")
    every_monitor_shows_the_saver(rig, [primary], rig.shot_name("monitor-removed"))
    screen.key("a")
    assert proc.wait(EXIT_TIMEOUT) == 0


def test_a_change_that_moves_the_pointer_does_not_end_the_saver(rig):
    """The pointer near the corner of a 1024x768 screen that shrinks to
    800x600: the server moves it inside, and the saver (its grace long
    over) takes that for no user's move; a real move afterwards ends it."""
    screen = rig.use_resizable(24, 1024, 768, largest=(1024, 768))
    screen.move_mouse(1000, 700)
    proc = rig.start_saver("/s")
    rig.saver_window(proc, START_TIMEOUT)
    assert harness.holds_for(proc.alive, GRACE_MS / 1000 + 0.3), "the saver ended without input"
    screen.set_size(800, 600)
    every_monitor_shows_the_saver(rig, [(0, 0, 800, 600)], rig.shot_name("pointer-moved"))
    mouse_ends_it_after_the_grace(screen, proc, 400, 300)
