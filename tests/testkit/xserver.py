"""Private X servers on display numbers of their own choosing.

Every server here is started with -displayfd: it takes the first free
display number itself (its lock file and socket are made atomically by the
server) and writes the number on a pipe once it accepts connections. So
servers of parallel workers, parallel test runs and other users of the
machine cannot pick the same number, and nothing has to guess when a server
is ready."""

from __future__ import annotations

import os
import signal
import subprocess
from typing import Mapping, Sequence

from Xlib import display as xdisplay
from Xlib.protocol import display as protocol_display
from Xlib.protocol import event as xevent

from .waiting import read_line, wait_for

# Long enough for an Xorg server or a nested Xephyr on a loaded machine.
START_TIMEOUT = 30.0


def start_server(command: Sequence[str], env: Mapping[str, str] | None = None,
                 timeout: float = START_TIMEOUT) -> tuple[subprocess.Popen, int]:
    """Starts the X server of `command` (its program and options, without a
    display number) and returns its process and the display number it chose,
    once it accepts connections. The server runs in a session of its own
    with its output discarded; a server that ends or says nothing in time is
    stopped and raises RuntimeError."""
    read_end, write_end = os.pipe()
    try:
        process = subprocess.Popen([*command, "-displayfd", str(write_end)], env=None if env is None else dict(env),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True, pass_fds=(write_end,))
    except BaseException:
        os.close(read_end)
        raise
    finally:
        os.close(write_end)
    with os.fdopen(read_end, "rb", buffering=0) as numbers:
        try:
            line = read_line(numbers, timeout)
            return process, int(line)
        except (TimeoutError, ValueError) as error:
            stop_process(process)
            code = process.returncode
            raise RuntimeError(f"{command[0]} gave no display number ({error}; exit code {code})") from None
        except BaseException:
            stop_process(process)
            raise


def connect(name: str, timeout: float = 10.0) -> xdisplay.Display:
    """A python-xlib connection to display `name`, retried until the deadline."""

    def attempt():
        # python-xlib keeps the extensions' event codes in a table shared by
        # all connections; servers with other extensions (no MIT-SHM) have
        # other codes, so every connection gets a table of its own.
        protocol_display.Display.event_classes = xevent.event_class.copy()
        try:
            connection = xdisplay.Display(name)
        except Exception:
            return None
        connection.display.event_classes = protocol_display.Display.event_classes
        return connection

    return wait_for(attempt, timeout, what=f"a connection to {name}")


def stop_process(process: subprocess.Popen, grace: float = 5.0) -> None:
    """SIGTERM to the process, SIGKILL when it has not ended after `grace`
    seconds; waits for it either way. Only this process, by its id."""
    if process.poll() is not None:
        return
    try:
        os.kill(process.pid, signal.SIGTERM)
        process.wait(grace)
    except ProcessLookupError:
        pass
    except subprocess.TimeoutExpired:
        os.kill(process.pid, signal.SIGKILL)
        process.wait()


class PrivateServer:
    """A running X server of its own display number with one connection to
    it (`display`). Subclasses give the server's command, and its
    environment where it needs one (a nested server needs its host)."""

    def __init__(self, command: Sequence[str], env: Mapping[str, str] | None = None,
                 timeout: float = START_TIMEOUT) -> None:
        self.process, self.number = start_server(command, env, timeout)
        self.name = f":{self.number}"
        try:
            self.display = connect(self.name)
        except BaseException:
            self.stop()
            raise

    def env(self, **extra: str) -> dict[str, str]:
        """This process's environment with DISPLAY set to this server, and
        without a daemon's window that belongs to another display."""
        env = dict(os.environ, DISPLAY=self.name)
        env.pop("XSCREENSAVER_WINDOW", None)
        env.update(extra)
        return env

    def stop(self) -> None:
        """Closes the connection and stops the server; also for a server
        whose start failed half-way."""
        if getattr(self, "display", None) is not None:
            try:
                self.display.close()
            except Exception:
                pass
        self.display = None
        if getattr(self, "process", None) is not None:
            stop_process(self.process)
