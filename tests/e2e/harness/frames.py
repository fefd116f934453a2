"""Frames counted from outside the process: X DAMAGE reports every update of
a window; the reports of one frame (one presentation may reach X in several
pieces) come within a few milliseconds, so reports closer than GAP_MS
apart join into one frame."""

from __future__ import annotations

import hashlib
import time

from testkit import wait_for
from Xlib import X
from Xlib import display as xdisplay
from Xlib.ext import damage, xtest

GAP_MS = 5


class FrameCounter:
    """Counts the frames X DAMAGE reports on one window of a display (0:
    the root, which sees every window's drawing)."""

    def __init__(self, display_name, window_id):
        self.conn = xdisplay.Display(display_name)
        self.conn.damage_query_version()
        window = self.conn.screen().root if window_id == 0 else self.conn.create_resource_object("window", window_id)
        self.report = window.damage_create(damage.DamageReportRawRectangles)
        self.conn.sync()
        self.frames = 0
        # The server time of each frame's first report.
        self.frame_stamps = []
        self.last_stamp = None

    def drain(self):
        """Forgets what has been reported so far."""
        self.conn.sync()
        while self.conn.pending_events():
            self.conn.next_event()
        self.frames, self.frame_stamps, self.last_stamp = 0, [], None

    def pump(self, until):
        """Counts the reports that come until the monotonic time `until`."""
        while True:
            while self.conn.pending_events():
                event = self.conn.next_event()
                if event.type != self.conn.extension_event.DamageNotify:
                    continue
                stamp = event.timestamp
                if self.last_stamp is None or (stamp - self.last_stamp) & 0xFFFFFFFF > GAP_MS:
                    self.frames += 1
                    self.frame_stamps.append(stamp)
                self.last_stamp = stamp
            if time.monotonic() >= until:
                return
            time.sleep(0.002)

    def rate(self):
        """Frames per second over the frames' own server times: from the
        first to the last frame counted, frames - 1 periods."""
        if len(self.frame_stamps) < 2:
            return 0.0
        span = ((self.frame_stamps[-1] - self.frame_stamps[0]) & 0xFFFFFFFF) / 1000
        return (len(self.frame_stamps) - 1) / span if span else 0.0

    def intervals(self):
        """The times between frames in milliseconds, smallest first."""
        stamps = self.frame_stamps
        return sorted((b - a) & 0xFFFFFFFF for a, b in zip(stamps, stamps[1:]))

    def screen_digest(self):
        """A digest of the whole screen's pixels, to tell whether it changed."""
        root = self.conn.screen().root
        geometry = root.get_geometry()
        image = root.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
        return hashlib.sha1(image.data).hexdigest()

    def close(self):
        try:
            self.conn.damage_destroy(self.report)
            self.conn.close()
        except Exception:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def frames_per_second(display_name, window_id, seconds):
    """The frames a window gets per second over the next `seconds`."""
    with FrameCounter(display_name, window_id) as counter:
        counter.pump(time.monotonic() + seconds)
        return counter.rate()


def key_to_gone(conn: xdisplay.Display, window, timeout: float = 10) -> float:
    """Seconds from a key pressed through XTEST on `conn` to `window` unmapped
    or destroyed, as the X server reports them; infinity when it is still
    there after `timeout` seconds."""
    window.change_attributes(event_mask=X.StructureNotifyMask)
    conn.sync()
    keycode = conn.keysym_to_keycode(ord("a"))
    start = time.monotonic()
    xtest.fake_input(conn, X.KeyPress, keycode)
    xtest.fake_input(conn, X.KeyRelease, keycode)
    conn.sync()
    while time.monotonic() < start + timeout:
        while conn.pending_events():
            if conn.next_event().type in (X.UnmapNotify, X.DestroyNotify):
                return time.monotonic() - start
        time.sleep(0.001)
    return float("inf")


def saver_window_anywhere(conn: xdisplay.Display, title: str, timeout: float):
    """The mapped window of this title, wherever a window manager has put it
    (a reparenting manager puts it under a frame of its own)."""
    def search(window):
        try:
            if window.get_wm_name() == title and window.get_attributes().map_state == X.IsViewable:
                return window
            for child in window.query_tree().children:
                found = search(child)
                if found:
                    return found
        except Exception:
            return None
        return None
    return wait_for(lambda: search(conn.screen().root), timeout, what=f"the window '{title}'")

