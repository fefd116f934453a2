"""rollimar as xsecurelock's saver module, as a user enables it
(XSECURELOCK_SAVER names the program): the locker starts it with a decimal
XSCREENSAVER_WINDOW inside its own window, the picture is the published
wallpaper and moves, the reset signal SIGUSR1 is survived, and the unlock
(the user's password typed into the locker) ends it with 0. The locker runs
as an ordinary user made for the test; only its own helpers and our program
(through a small recorder of its exit code) run under it."""

import os
import pathlib
import pwd
import shutil
import signal
import subprocess
import tempfile

import pytest

import xharness

USER = "rollimar-lock"
PASSWORD = "rollimar-unlock"
COLOURS = (0xFF8200, 0x008284, 0x8400FF, 0x848200, 0xFF0084)
# The locker and its own helpers, the recorder's shell and our program.
ALLOWED = {"xsecurelock", "saver_multiplex", "pgrp_placeholder", "prgp_placeholder", "auth_x11", "authproto_pam",
           "unix_chkpwd", "sh", "rollimar"}
RECORDER = """#!/bin/sh
# Runs rollimar as the saver module and writes down how it ended; the
# locker's signals go on to it.
{program} --verbose "$@" 2>>{folder}/saver.log &
child=$!
trap 'kill -TERM $child' TERM
trap 'kill -USR1 $child' USR1
while :; do
  wait $child
  code=$?
  kill -0 $child 2>/dev/null || break
done
echo $code >>{folder}/exit-codes
"""

pytestmark = [
    pytest.mark.skipif(os.geteuid() != 0, reason="makes a user with a password: needs root"),
    pytest.mark.skipif(shutil.which("xsecurelock") is None, reason="xsecurelock is not installed (tools/setup)"),
]


def ensure_user():
    try:
        pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", USER],
                       check=True)
    subprocess.run(["chpasswd"], input=f"{USER}:{PASSWORD}\n", text=True, check=True)
    return pwd.getpwnam(USER)


def processes_of(uid):
    """(pid, name) of the user's processes that have not ended."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.stat(f"/proc/{entry}").st_uid != uid:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = [a.decode() for a in f.read().split(b"\0") if a]
        except OSError:
            continue
        if argv:
            found.append((int(entry), os.path.basename(argv[0])))
    return found


def ours(uid):
    return [pid for pid, name in processes_of(uid) if name == "rollimar"]


def test_rollimar_as_the_lockers_saver_module(servers):
    user = ensure_user()
    server = servers(24, 800, 600)
    wallpaper = set(server.set_desktop(tile=32, colours=COLOURS, wallpaper=True))
    folder = pathlib.Path(tempfile.mkdtemp(prefix="rollimar-lock."))
    folder.chmod(0o777)
    recorder = folder / "saver"
    recorder.write_text(RECORDER.format(program=xharness.PROGRAM.resolve(), folder=folder))
    recorder.chmod(0o755)
    log = open(folder / "locker.log", "wb")
    locker = subprocess.Popen(
        ["runuser", "-u", USER, "--", "env", f"DISPLAY={server.name}", f"HOME={folder}",
         "PATH=/usr/local/bin:/usr/bin:/bin", f"XSECURELOCK_SAVER={recorder}",
         "XSECURELOCK_PAM_SERVICE=common-auth", "xsecurelock"],
        stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        pid = xharness.wait_for(lambda: ours(user.pw_uid), xharness.DRAW_TIMEOUT, what="rollimar under the locker")[0]
        line = xharness.wait_for(
            lambda: [l for l in (folder / "saver.log").read_text().splitlines() if "rollimar: window" in l],
            xharness.DRAW_TIMEOUT, what="rollimar's first line")[0]
        assert "picture from the desktop's wallpaper" in line, line
        window = int(next(v for v in open(f"/proc/{pid}/environ", "rb").read().split(b"\0")
                          if v.startswith(b"XSCREENSAVER_WINDOW=")).split(b"=", 1)[1])
        assert f"window {window:#x}," in line

        def picture():
            return server.pixels(server.root, 0, 0, 800, 600)

        first = xharness.wait_for(
            lambda: (lambda shown: shown if sum(1 for r in shown for p in r if p in wallpaper) > 0.5 * 800 * 600
                     else None)(picture()), xharness.DRAW_TIMEOUT, what="the wallpaper rotozoomed")
        xharness.wait_for(lambda: picture() != first, xharness.DRAW_TIMEOUT, what="the picture to move")

        # A reset: the same program goes on drawing.
        os.kill(pid, signal.SIGUSR1)
        after = picture()
        xharness.wait_for(lambda: picture() != after, xharness.DRAW_TIMEOUT, what="the picture to move after the reset")
        assert ours(user.pw_uid) == [pid]
        assert not [p for p in processes_of(user.pw_uid) if p[1] not in ALLOWED], processes_of(user.pw_uid)

        # The unlock: a key wakes the password prompt, the password ends it.
        env = server.env()
        subprocess.run(["xdotool", "key", "space"], env=env, check=True)
        xharness.wait_for(lambda: any(name == "auth_x11" for _, name in processes_of(user.pw_uid)),
                          xharness.DRAW_TIMEOUT, what="the locker's password prompt")
        subprocess.run(["xdotool", "type", "--delay", "20", PASSWORD], env=env, check=True)
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
        assert locker.wait(15) == 0, (folder / "locker.log").read_text(errors="replace")
        codes = xharness.wait_for(lambda: (folder / "exit-codes").exists() and (folder / "exit-codes").read_text(),
                                  5, what="rollimar's exit code")
        assert codes.split() == ["0"], codes
    finally:
        if locker.poll() is None:
            os.killpg(locker.pid, signal.SIGKILL)
            locker.wait()
        # Nothing the locker started outlives the test (its process-group
        # placeholder stays otherwise): the user is the test's own.
        for pid, _ in processes_of(user.pw_uid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        log.close()
        shutil.rmtree(folder, ignore_errors=True)
        server.root.delete_property(server.display.intern_atom("_XROOTPMAP_ID"))
        server.display.sync()
