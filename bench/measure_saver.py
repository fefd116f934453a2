"""Measures the running saver from outside, under Wine on a private 1024x768
Xvfb at 24 bits:
  - its CPU time over 20 s at the default settings (target: under 10 % of
    one core), with Wine's server and the X server beside it for context;
  - the frames it really puts on the screen per second at the caps 20, 35
    and 50 (target: within 5 % of the cap), counted with X DAMAGE on the
    saver's window: every update of the window is a damage report, and the
    reports of one frame (one presentation may reach X in several pieces)
    come within a few milliseconds, so reports closer than GAP_MS join.

Usage: bench/measure_saver [--arch i686|x86_64|both] [--seconds N]
Builds are found like the end-to-end tests find them (build/win-<arch>, or
ROLLIMAR_E2E_BUILD_<ARCH>); ROLLIMAR_WINEPREFIX reuses a prefix.
"""

import argparse
import os
import time

import harness
from harness import FrameCounter, cpu_seconds

CPU_SECONDS = 20
CAPS = (20, 35, 50)
WARM_UP = 1.0


def wineserver_pid(session):
    """The wineserver of the session's prefix (its working folder is the
    server folder that names the prefix's device and inode)."""
    st = os.stat(session.prefix)
    suffix = f"server-{st.st_dev:x}-{st.st_ino:x}"
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/cwd").endswith(suffix):
                    with open(f"/proc/{entry}/cmdline", "rb") as f:
                        if b"wineserver" in f.read():
                            return int(entry)
            except OSError:
                continue
    return None


def start_running_saver(rig):
    proc = rig.start_saver("/s")
    window = rig.saver_window(proc, 30)
    rig.wait_drawing("measure")
    pids = proc.program_pids()
    if len(pids) != 1:
        raise harness.HarnessError(f"expected one saver process, found {pids}")
    return proc, window, pids[0]


def measure_cpu(rig, seconds):
    rig.session.reg_clear()
    proc, _, pid = start_running_saver(rig)
    others = {"wineserver": wineserver_pid(rig.session), "Xvfb": rig.screen.proc.pid}
    time.sleep(WARM_UP)
    start_wall = time.monotonic()
    start = {"saver": cpu_seconds(pid), **{k: cpu_seconds(v) for k, v in others.items() if v}}
    time.sleep(seconds)
    wall = time.monotonic() - start_wall
    end = {"saver": cpu_seconds(pid), **{k: cpu_seconds(v) for k, v in others.items() if v}}
    rig.screen.key("a")
    proc.wait(10)
    return {k: 100.0 * (end[k] - start[k]) / wall for k in start}


def count_frames(rig, cap, seconds):
    rig.session.reg_clear()
    rig.session.reg_set("FPS", str(cap))
    proc, window, _ = start_running_saver(rig)
    with FrameCounter(rig.screen.name, window.id) as counter:
        time.sleep(WARM_UP)
        counter.drain()
        counter.pump(time.monotonic() + seconds)
        frames, rate, gaps = counter.frames, counter.rate(), counter.intervals()
    rig.screen.key("a")
    proc.wait(10)
    return frames, rate, gaps


def main():
    parser = argparse.ArgumentParser(prog="bench/measure_saver", description=__doc__.split("\n\n")[0])
    parser.add_argument("--arch", choices=[*harness.ARCHES, "both"], default="both")
    parser.add_argument("--seconds", type=float, default=10.0, help="counting time per frame-rate cap")
    options = parser.parse_args()
    arches = harness.ARCHES if options.arch == "both" else (options.arch,)

    session = harness.WineSession()
    displays = harness.Displays(session)
    try:
        for arch in arches:
            rig = harness.Rig(session, displays, arch)
            rig.use(24)
            print(f"== {arch}: {rig.scr}")
            cpu = measure_cpu(rig, CPU_SECONDS)
            print(f"CPU over {CPU_SECONDS} s at the defaults (35 FPS cap, 400x300, full screen), "
                  f"in % of one core: saver {cpu['saver']:.1f}"
                  + "".join(f", {k} {v:.1f}" for k, v in cpu.items() if k != "saver"))
            for cap in CAPS:
                frames, rate, gaps = count_frames(rig, cap, options.seconds)
                spread = (f"; frame intervals {gaps[0]}/{gaps[len(gaps) // 2]}/{gaps[-1]} ms (min/median/max)"
                          if gaps else "")
                print(f"cap {cap:2d} FPS: {frames} frames on the screen in {options.seconds:.0f} s, "
                      f"{rate:.2f} per second ({100.0 * (rate - cap) / cap:+.1f} % of the cap){spread}")
            rig.finish()
    finally:
        displays.close()
        session.close()


if __name__ == "__main__":
    main()
