"""The picture on a daemon's window that is a child of another window, as the
MATE screen saver gives its themes: the wallpaper the desktop publishes on
the root (_XROOTPMAP_ID) when it is a pixmap of the window's depth, else the
image helper as on the X11 daemon's top-level window; a property that names a
freed pixmap or holds garbage falls back without an X error. The real daemon
runs in test_mate_daemon.py."""


import pytest
from Xlib import X, Xatom

import xharness

COLOURS = (0xFF8200, 0x008284, 0x8400FF, 0x848200, 0xFF0084)
WALLPAPER = "the desktop's wallpaper"


def daemon_window(server, inside):
    """A mapped 320x240 window at (40, 30) on the screen, a child of a
    top-level window or top-level itself, and the top-level window."""
    if not inside:
        window = server.make_window(40, 30, 320, 240)
        return window, window
    top = server.make_window(0, 0, 400, 300)
    child = top.create_window(40, 30, 320, 240, 0, X.CopyFromParent, background_pixel=0)
    child.map()
    server.display.sync()
    return child, top


def publish(server, case, pixels):
    atom = server.display.intern_atom("_XROOTPMAP_ID")
    if case == "none":
        server.root.delete_property(atom)
    elif case == "freed":
        pixmap = server.root.create_pixmap(16, 16, server.depth)
        pixmap.free()
        server.root.change_property(atom, Xatom.PIXMAP, 32, [pixmap.id])
    elif case == "garbage":
        server.root.change_property(atom, Xatom.STRING, 8, b"not a pixmap")
    elif case == "other depth":
        pixmap = server.root.create_pixmap(server.width, server.height, 1)
        server.root.change_property(atom, Xatom.PIXMAP, 32, [pixmap.id])
        server.display.sync()
        return pixmap
    server.display.sync()
    return None


@pytest.mark.parametrize("inside, case, source", [
    (True, "wallpaper", WALLPAPER),
    (False, "wallpaper", "the daemon's image helper"),
    (True, "none", "the daemon's image helper"),
    (True, "freed", "the daemon's image helper"),
    (True, "garbage", "the daemon's image helper"),
    (True, "other depth", "the daemon's image helper"),
])
def test_a_child_daemon_window_shows_the_published_wallpaper(servers, started, inside, case, source):
    server = servers(24)
    desktop = set(server.set_desktop(tile=16, colours=COLOURS, wallpaper=True))
    window, top = daemon_window(server, inside)
    keep = publish(server, case, desktop)
    try:
        run = xharness.start(server, "--root", env=server.env(XSCREENSAVER_WINDOW=hex(window.id)))
        started.append(run)
        assert f"picture from {source}" in run.line, run.line
        if source == WALLPAPER:
            def mostly_desktop(shown):
                return sum(1 for p in shown if p in desktop) > 0.5 * len(shown)

            shown = xharness.poll(lambda: [p for row in server.pixels(window, 0, 0, 320, 240) for p in row],
                                  mostly_desktop, xharness.DRAW_TIMEOUT)
            assert sum(1 for p in shown if p in desktop) > 0.5 * len(shown)
        xharness.stop(run.process)
        errors = run.process.stderr.read().decode(errors="replace")
        assert "Bad" not in errors and "error" not in errors.lower(), errors
    finally:
        top.destroy()
        if keep is not None:
            keep.free()
        server.root.delete_property(server.display.intern_atom("_XROOTPMAP_ID"))
        server.display.sync()
