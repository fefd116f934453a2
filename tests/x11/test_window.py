"""rollimar --window on 24-, 16- and 8-bit screens (and without MIT-SHM):
a 4:3 window titled "ROLLIMAR Saver" over the desktop it covers, showing
only the desktop's colours and black, moving; a key or a click ends it."""

import subprocess

import pytest

import xharness

DISPLAYS = [
    pytest.param(24, (), id="24-bit"),
    pytest.param(24, ("-extension", "MIT-SHM"), id="24-bit-no-shm"),
    pytest.param(24, ("-extension", "RENDER"), id="24-bit-no-render"),
    pytest.param(16, (), id="16-bit"),
    pytest.param(8, (), id="8-bit"),
]


@pytest.mark.parametrize("depth,extra", DISPLAYS)
def test_window_shows_the_desktop_colours_moving_and_a_key_ends_it(servers, started, depth, extra):
    server = servers(depth, extra=extra)
    desktop = set(server.set_desktop())
    run = xharness.start(server, "--window", "--no-resample")
    started.append(run)
    if "-extension" in extra:
        assert ("XPutImage" if "MIT-SHM" in extra else "enlarged here") in run.line
    width, height = run.size
    assert width * 3 == height * 4
    window = server.display.create_resource_object("window", run.window)
    assert window.get_wm_name() == "ROLLIMAR Saver"

    black = 0
    first = server.wait_drawn(window, width, height)
    second = server.wait_changed(window, first)
    assert first != second, "the picture does not move"
    for rows in (first, second):
        seen = {p for row in rows for p in row}
        assert seen <= desktop | {black}, f"colours not on the desktop: {sorted(seen - desktop - {black})}"
        assert len(seen & desktop) >= 2

    geometry = window.get_geometry()
    subprocess.run(["xdotool", "mousemove", str(geometry.x + width // 2), str(geometry.y + height // 2),
                    "key", "a"], env=server.env(), check=True)
    assert run.wait(3) == 0


def test_a_click_ends_the_window_and_so_does_closing_it(servers, started):
    server = servers(24)
    server.set_desktop()
    run = xharness.start(server, "--window")
    started.append(run)
    window = server.display.create_resource_object("window", run.window)
    geometry = window.get_geometry()
    subprocess.run(["xdotool", "mousemove", str(geometry.x + 10), str(geometry.y + 10), "click", "1"],
                   env=server.env(), check=True)
    assert run.wait(3) == 0

    # A window manager's close: WM_DELETE_WINDOW.
    run = xharness.start(server, "--window")
    started.append(run)
    window = server.display.create_resource_object("window", run.window)
    from Xlib import X
    from Xlib.protocol import event
    protocols = server.display.intern_atom("WM_PROTOCOLS")
    delete = server.display.intern_atom("WM_DELETE_WINDOW")
    window.send_event(event.ClientMessage(window=window, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0])))
    server.display.sync()
    assert run.wait(3) == 0
