"""Measures what the choice of road costs a user, from outside, under Wine
at 24 bits on a private Xvfb, at the default settings: for a start with GDI
forced, a first start under auto (no kept verdict: the trial measures) and a
second one (the verdict kept by the first):
  - the saver's CPU time over the first --seconds (default 14) after its
    window came, its Direct3D host's included (sampled every 50 ms);
  - when the road is settled (the saver's log says so), from the window's
    coming;
  - its peak memory (VmHWM) and its working set (VmRSS) at the end, and the
    peak memory of the Direct3D host the trial starts (0: none);
  - the longest wait between screen updates (X DAMAGE on the root);
  - from a key (sent through XTEST) to the saver's window gone from the
    screen (unmapped or destroyed), with and without a window manager
    (--wm twm starts Debian's twm on the display first).
Each figure is the median of --runs runs (default 3).

Usage: bench/measure_road [--arch i686|x86_64] [--screen WxH] [--runs N] [--seconds S] [--wm none|twm]
"""

import argparse
import statistics
import subprocess
import time

from Xlib import display as xdisplay

import harness
from harness import FrameCounter, cpu_seconds

LOGGING = {"WINEDEBUG": "-all,warn+seh"}
SETTLED = ("the trial kept", "verdict is kept", "as asked", "as measured before", "frames by GDI")
ROOT = 0


def said(proc):
    log = proc.stderr_path.read_bytes().decode("utf-8", "replace")
    return [line.split("ROLLIMAR Saver: ", 1)[1].split("\\n")[0] for line in log.splitlines()
            if "OutputDebugStringA" in line and "ROLLIMAR Saver: " in line]


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            name, _, value = line.partition(":")
            if name == key:
                return int(value.split()[0])
    return 0


def key_to_gone(screen, window_id):
    """Seconds from a key to the window gone (the harness's measure), NaN
    when it did not go within 10 s."""
    conn = xdisplay.Display(screen.name)
    try:
        gone = harness.key_to_gone(conn, conn.create_resource_object("window", window_id))
        return gone if gone != float("inf") else float("nan")
    finally:
        conn.close()


def find_saver(screen, timeout=30):
    """The saver's X window id, wherever a window manager has put it."""
    conn = xdisplay.Display(screen.name)
    try:
        return harness.saver_window_anywhere(conn, harness.SAVER_TITLE, timeout).id
    finally:
        conn.close()


def one_run(rig, presenter, seconds):
    env = dict(LOGGING, ROLLIMAR_PRESENTER=presenter) if presenter else dict(LOGGING)
    with FrameCounter(rig.screen.name, ROOT) as counter:
        proc = rig.start_saver("/s", env=env)
        window_id = find_saver(rig.screen)
        came = time.monotonic()
        pid = harness.wait_for(lambda: proc.program_pids(), 10, what="the saver's process")[0]
        settled = None
        hosts = {}
        counter.drain()
        while time.monotonic() < came + seconds:
            counter.pump(min(came + seconds, time.monotonic() + 0.05))
            for host in proc.host_pids():
                try:
                    hosts[host] = (cpu_seconds(host), status_kib(host, "VmHWM") / 1024)
                except OSError:
                    pass
            if settled is None and any(any(s in line for s in SETTLED) for line in said(proc)[-1:]):
                settled = time.monotonic() - came
        gaps = counter.intervals()
    figures = {
        "cpu_s": cpu_seconds(pid) + sum(cpu for cpu, _ in hosts.values()),
        "host_peak_mb": max((peak for _, peak in hosts.values()), default=0.0),
        "settled_s": settled if settled is not None else float("nan"),
        "peak_mb": status_kib(pid, "VmHWM") / 1024,
        "rss_mb": status_kib(pid, "VmRSS") / 1024,
        "longest_gap_ms": gaps[-1] if gaps else float("nan"),
        "key_to_gone_ms": 1000 * key_to_gone(rig.screen, window_id),
    }
    proc.wait(10)
    return figures, said(proc)[-1] if said(proc) else "?"


def main():
    parser = argparse.ArgumentParser(prog="bench/measure_road", description=__doc__.split("\n\n")[0])
    parser.add_argument("--arch", choices=harness.ARCHES, default="x86_64")
    parser.add_argument("--screen", default="1920x1080")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=14.0)
    parser.add_argument("--wm", choices=("none", "twm"), default="none")
    parser.add_argument("--only", choices=("gdi", "auto-first", "auto-second"), action="append")
    options = parser.parse_args()
    width, height = (int(v) for v in options.screen.split("x"))

    session = harness.WineSession()
    displays = harness.Displays(session)
    wm = None
    try:
        rig = harness.Rig(session, displays, options.arch)
        screen = rig.use(24, width, height)
        if options.wm == "twm":
            wm = subprocess.Popen(["twm", "-display", screen.name], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            time.sleep(1)
        print(f"== {options.arch} {options.screen}, window manager: {options.wm}, {options.runs} runs, medians")
        for kind in options.only or ("gdi", "auto-first", "auto-second"):
            runs = []
            for _ in range(options.runs):
                if kind != "auto-second":
                    session.reg_clear()
                else:
                    session.reg_clear()
                    one_run(rig, None, options.seconds)
                figures, last = one_run(rig, "gdi" if kind == "gdi" else None, options.seconds)
                runs.append(figures)
            medians = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
            print(f"{kind:12s} " + ", ".join(f"{k} {v:.2f}" for k, v in medians.items()) + f"  ({last})", flush=True)
        rig.finish()
    finally:
        if wm is not None:
            wm.terminate()
            wm.wait()
        displays.close()
        session.close()


if __name__ == "__main__":
    main()
