"""What the Python suites share (tests/e2e with its harness, tests/x11 with
xharness): private X servers that choose their own display numbers, waiting
for a condition with a deadline, and the 5-6-5 colour helpers.

  waiting  wait_for, poll, holds_for, and a line from a pipe with a deadline
  xserver  starting an X server (Xvfb, Xephyr, Xorg) on a free display number,
           connecting to it, stopping it
  colours  24-bit colours reduced to 5-6-5
  wayland  a headless sway as an unprivileged user, its outputs, screenshots
           and keys (imported on its own: from testkit import wayland)

The suites put the folder that holds this package (tests/) on sys.path
before they import it."""

from .colours import to_565
from .waiting import holds_for, poll, read_line, wait_for
from .xserver import PrivateServer, connect, start_server, stop_process

__all__ = ["PrivateServer", "connect", "holds_for", "poll", "read_line", "start_server", "stop_process",
           "to_565", "wait_for"]
