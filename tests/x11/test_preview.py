"""The picture in a preview inside another program's window, as the X11
daemon's settings program gives one (`--window-id` and XSCREENSAVER_WINDOW
both naming its preview box, a black child of its dialog): the desktop's
published wallpaper, else the built-in picture, never the box's own black.
The same when the image helper paints one flat colour (a locker has covered
the screen already). The real settings program runs in
test_settings_preview.py."""

import os
import stat

import pytest
from Xlib import X

import xharness

WALLPAPER_COLOURS = (0xFF8200, 0x008284, 0x8400FF, 0x848200, 0xFF0084)
# The built-in picture's eight colours and their darker weave, in 5-6-5 as a
# 24-bit screen shows a 16-bit frame.
BUILT_IN = (0xE04030, 0xF0C020, 0x40B050, 0x2090E0, 0x8040C0, 0xF07090, 0x30C0C0, 0xF0F0F0)


def shown_as_16_bits(colour):
    value = xharness.rgb565(colour)
    r, g, b = value >> 11, value >> 5 & 0x3F, value & 0x1F
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2)


def built_in_colours():
    colours = set()
    for light in BUILT_IN:
        colours.add(shown_as_16_bits(light))
        colours.add(shown_as_16_bits(light >> 1 & 0x7F7F7F))
    return colours


def settings_dialog(server):
    """A grey 520x400 top-level 'dialog' with a black 320x240 preview box at
    (180, 60), as the settings program lays out its preview."""
    dialog = server.root.create_window(100, 80, 520, 400, 0, X.CopyFromParent, background_pixel=0xC0C0C0)
    box = dialog.create_window(180, 60, 320, 240, 0, X.CopyFromParent, background_pixel=0,
                               event_mask=X.StructureNotifyMask)
    dialog.map()
    box.map()
    server.display.sync()
    return dialog, box


def preview_pixels(server, box):
    return [p for row in server.pixels(box, 0, 0, 320, 240) for p in row]


def wait_for_picture(server, box, colours, share=0.5):
    """The preview showing mostly these colours, and moving."""
    def showing():
        shown = preview_pixels(server, box)
        return shown if sum(1 for p in shown if p in colours) > share * len(shown) else None
    first = xharness.wait_for(showing, xharness.DRAW_TIMEOUT, what="the picture in the preview")
    xharness.wait_for(lambda: preview_pixels(server, box) != first, xharness.DRAW_TIMEOUT, what="the preview to move")


@pytest.mark.parametrize("wallpaper", [True, False], ids=["wallpaper", "no-wallpaper"])
def test_the_settings_programs_preview_shows_the_wallpaper_else_the_built_in_picture(servers, started, wallpaper):
    server = servers(24)
    server.set_desktop(tile=24, colours=WALLPAPER_COLOURS, wallpaper=wallpaper)
    dialog, box = settings_dialog(server)
    try:
        run = xharness.start(server, "--window-id", hex(box.id), env=server.env(XSCREENSAVER_WINDOW=hex(box.id)))
        started.append(run)
        if wallpaper:
            assert "picture from the desktop's wallpaper" in run.line, run.line
            wait_for_picture(server, box, set(WALLPAPER_COLOURS))
        else:
            assert "picture from the built-in picture" in run.line, run.line
            wait_for_picture(server, box, built_in_colours())
    finally:
        dialog.destroy()
        server.root.delete_property(server.display.intern_atom("_XROOTPMAP_ID"))
        server.display.sync()


FLAT_HELPER = """#!{python}
# Paints the window it is given one flat colour, as the image helper does
# when a locker covers the screen with one colour.
import sys
from Xlib import display
connection = display.Display()
window = connection.create_resource_object("window", int(sys.argv[-1], 16))
gc = window.create_gc(foreground=0x336699)
geometry = window.get_geometry()
window.fill_rectangle(gc, 0, 0, geometry.width, geometry.height)
connection.sync()
"""


@pytest.mark.parametrize("wallpaper", [True, False], ids=["wallpaper", "no-wallpaper"])
def test_a_helper_that_paints_one_flat_colour_gives_way(servers, started, tmp_path, wallpaper):
    helper = tmp_path / "xscreensaver-getimage"
    helper.write_text(FLAT_HELPER.format(python="/usr/bin/python3"))
    helper.chmod(helper.stat().st_mode | stat.S_IXUSR)
    server = servers(24)
    server.set_desktop(tile=24, colours=WALLPAPER_COLOURS, wallpaper=wallpaper)
    window = server.make_window(40, 30, 320, 240)
    try:
        env = server.env(XSCREENSAVER_WINDOW=hex(window.id), PATH=f"{tmp_path}:{os.environ['PATH']}")
        run = xharness.start(server, "--root", env=env)
        started.append(run)
        if wallpaper:
            assert "picture from the desktop's wallpaper" in run.line, run.line
            wait_for_picture(server, window, set(WALLPAPER_COLOURS))
        else:
            assert "picture from the built-in picture" in run.line, run.line
            wait_for_picture(server, window, built_in_colours())
    finally:
        window.destroy()
        server.root.delete_property(server.display.intern_atom("_XROOTPMAP_ID"))
        server.display.sync()
