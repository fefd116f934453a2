"""Processes seen from outside: stopping a process by its id, and the CPU
time and memory /proc reports for it."""

from __future__ import annotations

import os
import signal
import time

TICKS = os.sysconf("SC_CLK_TCK")


class HarnessError(Exception):
    """The harness itself could not do its job (not a fault of the saver)."""


def pid_alive(pid):
    """True while the process exists and is not a zombie."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return f.read().split(b")")[-1].split()[0] != b"Z"
    except OSError:
        return False


def stop_pid(pid, grace=2.0):
    """SIGTERM, then SIGKILL after grace seconds, for one process id."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline:
        if not pid_alive(pid):
            return
        time.sleep(0.02)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def cpu_seconds(pid):
    """User plus system time of a process (all its threads), in seconds."""
    with open(f"/proc/{pid}/stat", "rb") as f:
        fields = f.read().rsplit(b")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def memory_kib(pid):
    """RssAnon and VmRSS of a process in KiB, as {"RssAnon": .., "VmRSS": ..}."""
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("RssAnon", "VmRSS"):
                fields[key] = int(value.split()[0])
    return fields
