"""Waiting for a condition with a deadline instead of sleeping a fixed time:
a wait returns as soon as the condition holds, so its deadline can be
generous (a sanitizer build, a loaded machine) without slowing a run that
passes."""

from __future__ import annotations

import os
import select
import time
from typing import BinaryIO, Callable, TypeVar

T = TypeVar("T")


def wait_for(predicate: Callable[[], T], timeout: float, *, what: str, interval: float = 0.05) -> T:
    """Calls predicate until it returns a true value, and returns that value.
    Raises TimeoutError naming `what` (what was waited for) when the time is
    up."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {timeout:.1f} s waiting for {what}")
        time.sleep(interval)


def poll(read: Callable[[], T], until: Callable[[T], object], timeout: float, interval: float = 0.05) -> T:
    """Calls read until until(value) holds or the time is up, and returns the
    last value read either way: the caller's own assertion then judges it
    and says what was wrong."""
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if until(value) or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def holds_for(predicate: Callable[[], object], duration: float, interval: float = 0.05) -> bool:
    """True when predicate stays true for the whole duration."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not predicate():
            return False
        time.sleep(interval)
    return bool(predicate())


def read_line(stream: BinaryIO, timeout: float) -> str:
    """One line from a pipe, waiting at most timeout seconds for it; what came
    before the pipe closed when it ends without a newline ("" at its end).
    Reads byte by byte, so nothing after the line is taken from the pipe."""
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise TimeoutError(f"no line within {timeout:.1f} s (so far: {data!r})")
        chunk = os.read(stream.fileno(), 1)
        if not chunk:
            break
        data += chunk
    return data.decode(errors="replace")
