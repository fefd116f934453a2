"""The displays that change under a running program, without Wine: an Xvfb
whose RandR mode grows, shrinks and whose only output goes off and on, and an
Xorg dummy server that gains a second monitor right of the primary and loses
it again. Each change is read back from the server itself (xdpyinfo and
xrandr). A few seconds in all."""

import harness


def test_xvfb_mode_grows_shrinks_and_its_output_goes_off_and_on():
    screen = harness.ResizableServer(24, 1024, 768, largest=(1920, 1200))
    try:
        assert screen.root_size() == (1024, 768)
        assert screen.covers_screen(harness.XWindow(0, "", 0, 0, 1024, 768))
        for size in ((1600, 900), (800, 600), (1920, 1200)):
            screen.set_size(*size)
            assert screen.root_size() == size
            assert (screen.width, screen.height) == size
            assert screen.active_monitors() == {"screen": (0, 0, *size)}
        screen.output_off()
        assert screen.active_monitors() == {}
        screen.output_on()
        assert screen.active_monitors() == {"screen": (0, 0, 1920, 1200)}
        # Modes added once are found again.
        screen.set_size(1024, 768)
        assert screen.root_size() == (1024, 768)
    finally:
        screen.stop()


def test_dummy_server_gains_and_loses_a_monitor():
    screen = harness.DummyServer(24, 1024, 768)
    try:
        assert screen.root_size() == (1024, 768)
        assert screen.active_monitors() == {"DUMMY0": (0, 0, 1024, 768)}
        screen.add_output("DUMMY1", 1280, 1024)
        assert screen.root_size() == (2304, 1024)
        assert screen.active_monitors() == {"DUMMY0": (0, 0, 1024, 768), "DUMMY1": (1024, 0, 1280, 1024)}
        screen.remove_output("DUMMY1")
        assert screen.root_size() == (1024, 768)
        assert screen.active_monitors() == {"DUMMY0": (0, 0, 1024, 768)}
    finally:
        screen.stop()
