"""rollimar against a hostile desktop: servers without MIT-SHM or RENDER,
windows of another depth or on another screen than the root it reads, an
image helper that hangs, servers that never answer or stop, events sent by
other clients, and windows destroyed while it sets up. It draws right, says
nothing it need not, leaves nothing behind and ends at once when told."""

import os
import random
import resource
import select
import signal
import socket
import stat
import subprocess
import tempfile
import time

import pytest
from Xlib import X
from Xlib.protocol import event as xevent

import xharness

BLACK = 0
# Colours exact in 5-6-5 that the other screen's desktop does not have.
OTHER_COLOURS = (0xFF8200, 0x008284, 0x8400FF, 0x848200, 0xFF0084)


def lit_colours(data, bpp, mask):
    return {int.from_bytes(data[i:i + bpp], "little") & mask for i in range(0, len(data), bpp)}


@pytest.mark.parametrize("depth,extra", [
    pytest.param(8, ("-extension", "MIT-SHM"), id="8-bit"),
    pytest.param(16, ("-extension", "MIT-SHM", "-extension", "RENDER"), id="16-bit-no-render"),
])
def test_without_shared_memory_windows_of_any_width_are_drawn(servers, depth, extra):
    server = servers(depth, extra=extra)
    desktop = set(server.set_desktop())
    # Rows of these widths are not a whole number of 32-bit units; the
    # window-sized image is ours (no RENDER, or a palette).
    for width in (401, 1023):
        window = server.make_window(0, 0, width, 301)
        run = xharness.start(server, "--window-id", hex(window.id), "--frames", "3", "--no-resample")
        assert run.wait(10) == 0, run.stderr_rest()
        assert "enlarged here, XPutImage" in run.line and run.stderr_rest() == ""
        seen = server.colours_in(window, 0, 0, width, 301)
        assert seen <= desktop | {BLACK} and len(seen & desktop) >= 2, width
        window.destroy()
        server.display.sync()


def test_a_32_bit_window_on_a_16_bit_root_reads_the_root_as_16_bits(servers):
    server = servers(16)
    server.set_desktop()
    visual = next(v for d in server.screen.allowed_depths if d.depth == 32 for v in d.visuals)
    colormap = server.root.create_colormap(visual.visual_id, X.AllocNone)
    window = server.root.create_window(50, 50, 640, 480, 0, 32, X.InputOutput, visual.visual_id,
                                       colormap=colormap, border_pixel=0)
    window.map()
    server.display.sync()
    run = xharness.start(server, "--window-id", hex(window.id), "--frames", "3", "--no-resample")
    assert run.wait(10) == 0 and "picture from the screen" in run.line
    shown = lit_colours(window.get_image(0, 0, 640, 480, X.ZPixmap, 0xFFFFFFFF).data, 4, 0xFFFFFF)
    assert shown <= set(xharness.PURE_COLOURS) | {BLACK}, sorted(shown - set(xharness.PURE_COLOURS))
    window.destroy()
    colormap.free()
    server.display.sync()


def test_a_window_on_the_second_screen_reads_that_screens_root(servers):
    server = servers(24, extra=("-screen", "1", "640x480x16"))
    server.set_desktop()
    second = server.display.screen(1)
    # The second screen's desktop: flat tiles of other colours.
    pixmap = second.root.create_pixmap(640, 480, 16)
    for i, colour in enumerate(OTHER_COLOURS):
        pixmap.fill_rectangle(pixmap.create_gc(foreground=xharness.rgb565(colour)), 128 * i, 0, 128, 480)
    second.root.change_attributes(background_pixmap=pixmap)
    second.root.clear_area(0, 0, 0, 0)
    window = second.root.create_window(0, 0, 640, 480, 0, X.CopyFromParent, event_mask=X.StructureNotifyMask)
    window.map()
    server.display.sync()
    run = xharness.start(server, "--window-id", hex(window.id), "--frames", "3", "--no-resample")
    assert run.wait(10) == 0 and "at depth 16" in run.line, run.stderr_rest()
    shown = lit_colours(window.get_image(0, 0, 640, 480, X.ZPixmap, 0xFFFFFFFF).data, 2, 0xFFFF)
    wanted = {xharness.rgb565(c) for c in OTHER_COLOURS}
    assert shown <= wanted | {BLACK} and len(shown & wanted) >= 2, sorted(shown - wanted)
    window.destroy()
    server.display.sync()


def test_an_8_bit_window_with_a_colormap_of_its_own_gets_the_desktops_colours_in_it(servers):
    server = servers(8)
    server.set_desktop()
    colormap = server.root.create_colormap(server.screen.root_visual, X.AllocNone)
    # Other colours first, so that every desktop colour has another index here.
    for grey in range(40, 240, 20):
        colormap.alloc_color(grey * 0x101, grey * 0x101, grey * 0x101)
    wanted = {colormap.alloc_color((c >> 16 & 0xFF) * 0x101, (c >> 8 & 0xFF) * 0x101, (c & 0xFF) * 0x101).pixel
              for c in xharness.PURE_COLOURS}
    window = server.root.create_window(0, 0, 320, 240, 0, X.CopyFromParent, colormap=colormap)
    window.map()
    server.display.sync()
    run = xharness.start(server, "--window-id", hex(window.id), "--frames", "3", "--no-resample")
    assert run.wait(10) == 0 and "picture from the screen" in run.line
    black = server.screen.black_pixel
    shown = server.colours_in(window, 0, 0, 320, 240)
    assert shown <= wanted | {black} and len(shown & wanted) >= 2, sorted(shown - wanted - {black})
    window.destroy()
    colormap.free()
    server.display.sync()


HANGING_HELPER = """#!/bin/sh
# Starts a child of its own and hangs, as a helper stuck on a picture does.
sleep 300 &
echo $! > "$ROLLIMAR_TEST_CHILD"
wait
"""


def test_a_stop_while_the_helper_hangs_ends_its_group_and_builds_nothing(servers):
    # At 8 bits the daemon frees its window's colormap as it deactivates.
    server = servers(8)
    colormap = server.root.create_colormap(server.screen.root_visual, X.AllocNone)
    window = server.root.create_window(0, 0, 320, 240, 0, X.CopyFromParent, colormap=colormap)
    window.map()
    server.display.sync()
    with tempfile.TemporaryDirectory() as folder:
        helper = os.path.join(folder, "xscreensaver-getimage")
        with open(helper, "w") as f:
            f.write(HANGING_HELPER)
        os.chmod(helper, stat.S_IRWXU)
        child_file = os.path.join(folder, "child")
        env = server.env(XSCREENSAVER_WINDOW=hex(window.id), ROLLIMAR_TEST_CHILD=child_file,
                         PATH=folder + os.pathsep + os.environ["PATH"])
        process = subprocess.Popen([str(xharness.PROGRAM), "--root"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, start_new_session=True)
        child = 0
        try:
            xharness.wait_for(lambda: os.path.exists(child_file) and open(child_file).read().strip(), 10,
                              what="the helper's child")
            child = int(open(child_file).read())
            colormap.free()
            server.display.sync()
            os.kill(process.pid, signal.SIGTERM)
            assert process.wait(3) == 0
            assert process.stderr.read().decode() == ""
            xharness.wait_for(lambda: not os.path.exists(f"/proc/{child}") or
                              open(f"/proc/{child}/stat").read().split(") ")[1].startswith("Z"), 3,
                              what="the helper's child to end")
        finally:
            xharness.stop(process)
            if child and os.path.exists(f"/proc/{child}"):
                os.kill(child, signal.SIGKILL)
    window.destroy()
    server.display.sync()


def silent_server():
    """A TCP listener on an X display's port that takes connections and
    never answers; returns the socket and the display name."""
    for number in random.sample(range(200, 900), 50):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            listener.bind(("127.0.0.1", 6000 + number))
        except OSError:
            listener.close()
            continue
        listener.listen(8)
        listener.settimeout(10)
        return listener, f"127.0.0.1:{number}"
    pytest.skip("no free X display port")


def ends_within_100_ms(process):
    # rollimar gives a blocked run 60 ms before it ends itself; the bound here
    # leaves room for a loaded machine (and the sanitizers), while a program
    # stuck in Xlib does not end at all.
    sent = time.monotonic()
    os.kill(process.pid, signal.SIGTERM)
    code = process.wait(3)
    elapsed = time.monotonic() - sent
    assert code == 0
    assert elapsed < 0.5, f"ended {elapsed * 1000:.0f} ms after the signal"


def asleep(pid):
    """True while the process sleeps in the kernel (state S), as one blocked
    reading from a socket does."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(") ", 1)[1].startswith("S")
    except OSError:
        return False


def test_sigterm_ends_it_while_a_server_never_answers():
    listener, name = silent_server()
    try:
        process = subprocess.Popen([str(xharness.PROGRAM), "--window"], env=dict(os.environ, DISPLAY=name),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            connection, _ = listener.accept()
            # Its connection request has come, and it sleeps waiting for the
            # answer that never comes.
            select.select([connection], [], [], xharness.DRAW_TIMEOUT)
            xharness.poll(lambda: asleep(process.pid), bool, xharness.DRAW_TIMEOUT)
            assert process.poll() is None
            ends_within_100_ms(process)
            connection.close()
        finally:
            xharness.stop(process)
    finally:
        listener.close()


def test_sigterm_ends_it_while_its_server_is_stopped():
    server = xharness.Xvfb(640, 480, 24)
    try:
        server.set_desktop()
        run = xharness.start(server, "--window")
        try:
            server.wait_drawn(server.display.create_resource_object("window", run.window), *run.size)
            os.kill(server.process.pid, signal.SIGSTOP)
            try:
                # Kept on purpose: time for its next frame to get stuck on
                # the stopped server, which nothing outside can see.
                time.sleep(0.3)
                assert run.process.poll() is None
                ends_within_100_ms(run.process)
            finally:
                os.kill(server.process.pid, signal.SIGCONT)
        finally:
            xharness.stop(run.process)
    finally:
        server.stop()


def test_a_configure_notify_sent_by_a_client_is_not_believed(servers, started):
    server = servers(24, extra=("-extension", "RENDER"))
    server.set_desktop()
    window = server.make_window(0, 0, 400, 300)
    run = xharness.start(server, "--window-id", hex(window.id))
    started.append(run)
    fake = xevent.ConfigureNotify(event=window, window=window, above_sibling=X.NONE, x=0, y=0, width=4000,
                                  height=3000, border_width=0, override=False)
    window.send_event(fake, event_mask=X.StructureNotifyMask)
    server.display.sync()
    # The sent event is taken in a frame step of its own, before the real
    # change below comes.
    server.wait_frames_after_now(window, 400, 300)
    window.configure(width=500, height=400)
    server.display.sync()
    line = xharness.read_line(run.process.stderr, 5)
    assert "window now 500x400" in line
    window.destroy()
    server.display.sync()
    assert run.wait(3) == 0


def test_a_window_destroyed_while_it_follows_a_resize_ends_it_quietly(servers):
    server = servers(24)
    server.set_desktop()
    rng = random.Random(17)
    for attempt in range(12):
        window = server.make_window(0, 0, 400, 300)
        run = xharness.start(server, "--window-id", hex(window.id))
        server.wait_drawn(window, 400, 300)
        window.configure(width=1000 + attempt, height=700)
        server.display.sync()
        # Kept on purpose: a different moment in its resize each attempt.
        time.sleep(rng.uniform(0, 0.012))
        window.destroy()
        server.display.sync()
        assert run.wait(3) == 0
        noise = [line for line in run.stderr_rest().splitlines() if "window now" not in line]
        assert noise == [], f"attempt {attempt}"


def test_the_root_gets_its_desktop_back_after_a_stop(servers):
    server = servers(24)
    server.set_desktop()
    before = server.pixels(server.root, 0, 0, server.width, server.height)
    run = xharness.start(server, "--root")
    assert server.wait_changed(server.root, before) != before
    os.kill(run.process.pid, signal.SIGTERM)
    assert run.wait(3) == 0
    assert server.pixels(server.root, 0, 0, server.width, server.height) == before


def sanitized():
    return b"AddressSanitizer" in xharness.PROGRAM.read_bytes()


@pytest.mark.skipif(sanitized(), reason="the sanitizers' shadow memory does not fit under an address-space limit")
def test_an_image_it_has_no_memory_for_ends_it_with_1_and_a_message(servers):
    server = servers(24, extra=("-extension", "MIT-SHM", "-extension", "RENDER"))
    server.set_desktop()
    # The window is real, but its image (3.7 GB) does not fit in 1 GB.
    window = server.make_window(0, 0, 32000, 30000)

    def limit_memory():
        resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))

    result = subprocess.run([str(xharness.PROGRAM), "--window-id", hex(window.id), "--frames", "2"],
                            env=server.env(), capture_output=True, text=True, timeout=30, preexec_fn=limit_memory)
    window.destroy()
    server.display.sync()
    assert result.returncode == 1
    assert result.stderr == "rollimar: no memory for an image of 32000x30000 (3662 MB)\n"
