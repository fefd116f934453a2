"""Measures the running saver from outside, under Wine at 24 bits, on each
screen asked for: a private Xvfb of one size, or monitors side by side on a
nested X server (the first one is the primary):
  - its CPU time over 20 s at the default settings (targets: at most 10 % of
    one core at 1920x1080 and 25 % at 3840x2160), with Wine's server and the
    X server beside it for context;
  - the frames it really puts on the screen per second at the caps 20, 35
    and 50 (target: within 5 % of the cap), counted with X DAMAGE on the
    saver's window: every update of the window is a damage report, and the
    reports of one frame (one presentation may reach X in several pieces)
    come within a few milliseconds, so reports closer than GAP_MS join.

With --presenter (gdi, direct3d or auto; repeatable) the CPU is measured on
each of those roads (ROLLIMAR_PRESENTER), naming the road the saver took
(auto: the one its trial kept), after --warm-up seconds (the trial's frames
take about 2 s), and --cpu-only skips the frame counts.

Usage: bench/measure_saver [--arch i686|x86_64|both] [--seconds N] [--cpu-seconds N]
                           [--screen WxH | --screen WxH+WxH ...]
                           [--presenter gdi|direct3d|auto ...] [--warm-up S] [--cpu-only]
Without --screen: 1024x768, 1920x1080, 3840x2160 and 1920x1080+1280x1024.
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
SCREENS = ("1024x768", "1920x1080", "3840x2160", "1920x1080+1280x1024")


def parse_screen(text):
    """'WxH' for one monitor, 'WxH+WxH...' for monitors side by side, tops
    aligned, the first one the primary: a list of (x, y, width, height)."""
    heads, x = [], 0
    for part in text.split("+"):
        try:
            width, height = (int(v) for v in part.lower().split("x"))
        except ValueError:
            raise argparse.ArgumentTypeError(f"{text!r}: expected WxH or WxH+WxH")
        if width < 640 or height < 480:
            raise argparse.ArgumentTypeError(f"{text!r}: a monitor must be at least 640x480")
        heads.append((x, 0, width, height))
        x += width
    return heads


def use_screen(rig, heads):
    if len(heads) == 1:
        return rig.use(24, heads[0][2], heads[0][3])
    return rig.use_layout(heads)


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


# The saver names its road through OutputDebugString, which Wine prints as
# a warning of its seh channel.
LOGGING = {"WINEDEBUG": "-all,warn+seh"}


def road_taken(proc):
    """What the saver said of its road, the trial's decision last."""
    log = proc.stderr_path.read_bytes().decode("utf-8", "replace")
    said = [line.split("ROLLIMAR Saver: ", 1)[1].split("\\n")[0] for line in log.splitlines()
            if "OutputDebugStringA" in line and "ROLLIMAR Saver: " in line]
    return said[-1] if said else "?"


def start_running_saver(rig, presenter=None):
    env = dict(LOGGING, ROLLIMAR_PRESENTER=presenter) if presenter else None
    proc = rig.start_saver("/s", env=env)
    window = rig.saver_window(proc, 30)
    rig.wait_drawing("measure")
    pids = proc.program_pids()
    if len(pids) != 1:
        raise harness.HarnessError(f"expected one saver process, found {pids}")
    return proc, window, pids[0]


def measure_cpu(rig, seconds, presenter=None, warm_up=WARM_UP):
    rig.session.reg_clear()
    proc, _, pid = start_running_saver(rig, presenter)
    server = "Xephyr" if isinstance(rig.screen, harness.NestedServer) else "Xvfb"
    others = {"wineserver": wineserver_pid(rig.session), server: rig.screen.process.pid}
    time.sleep(warm_up)
    start_wall = time.monotonic()
    start = {"saver": cpu_seconds(pid), **{k: cpu_seconds(v) for k, v in others.items() if v}}
    time.sleep(seconds)
    wall = time.monotonic() - start_wall
    end = {"saver": cpu_seconds(pid), **{k: cpu_seconds(v) for k, v in others.items() if v}}
    rig.screen.key("a")
    proc.wait(10)
    shares = {k: 100.0 * (end[k] - start[k]) / wall for k in start}
    return shares, road_taken(proc) if presenter else None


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
    parser.add_argument("--cpu-seconds", type=float, default=CPU_SECONDS, help="time the CPU is measured over")
    parser.add_argument("--screen", action="append", type=parse_screen,
                        help="WxH, or monitors side by side as WxH+WxH (repeatable)")
    parser.add_argument("--presenter", action="append", choices=("gdi", "direct3d", "auto"),
                        help="measure the CPU on this road (repeatable)")
    parser.add_argument("--warm-up", type=float, default=WARM_UP, help="seconds before the CPU is measured")
    parser.add_argument("--cpu-only", action="store_true", help="skip the frame counts")
    options = parser.parse_args()
    arches = harness.ARCHES if options.arch == "both" else (options.arch,)
    screens = options.screen or [parse_screen(text) for text in SCREENS]

    session = harness.WineSession()
    displays = harness.Displays(session)
    try:
        for arch in arches:
            rig = harness.Rig(session, displays, arch)
            print(f"== {arch}: {rig.scr}")
            for heads in screens:
                use_screen(rig, heads)
                name = "+".join(f"{w}x{h}" for _, _, w, h in heads)
                for presenter in options.presenter or [None]:
                    cpu, road = measure_cpu(rig, options.cpu_seconds, presenter, options.warm_up)
                    print(f"{arch} {name}: CPU over {options.cpu_seconds:.0f} s at the defaults (35 FPS cap, 400x300, "
                          f"full screen), in % of one core: saver {cpu['saver']:.1f}"
                          + "".join(f", {k} {v:.1f}" for k, v in cpu.items() if k != "saver")
                          + (f"; {presenter}: {road}" if presenter else ""), flush=True)
                for cap in () if options.cpu_only else CAPS:
                    frames, rate, gaps = count_frames(rig, cap, options.seconds)
                    spread = (f"; frame intervals {gaps[0]}/{gaps[len(gaps) // 2]}/{gaps[-1]} ms "
                              "(min/median/max)" if gaps else "")
                    print(f"{arch} {name}: cap {cap:2d} FPS: {frames} frames on the screen in "
                          f"{options.seconds:.0f} s, {rate:.2f} per second ({100.0 * (rate - cap) / cap:+.1f} % "
                          f"of the cap){spread}", flush=True)
            rig.finish()
    finally:
        displays.close()
        session.close()


if __name__ == "__main__":
    main()
