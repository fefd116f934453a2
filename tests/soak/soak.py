"""Soak run: the real ROLLIMAR.scr under Wine on a private 1024x768 Xvfb at
FPS 50 and Width 640, full screen and then windowed, for a set time each
(10 minutes by default); each run ends with a key press and must exit with 0.

Every SAMPLE seconds (30 by default) it notes, from outside the process:
  - frames: the updates of the saver's window that X DAMAGE reports (reports
    closer than 5 ms belong to one frame), and whether the screen changed
    since the last sample;
  - memory: RssAnon and VmRSS of the saver's Wine process (/proc/PID/status),
    and what GetProcessMemoryInfo says (procstat.exe);
  - GUI objects: GetGuiResources' GDI and USER counts (procstat.exe); where
    Wine answers them with 0, the GDI handles in use in the process's handle
    table and the windows it owns, counted by procstat.exe instead.
Each figure is the lowest of several reads a moment apart, so that what a
frame holds only while it is drawn does not count as growth.

It fails when the saver stops drawing (an interval with fewer than a quarter
of the capped frames, or a screen that did not change), when its memory grows
by more than --memory-bound-kib after the warm-up, when a GDI or USER count
ends higher than after the warm-up, or when it does not exit with 0.

Usage: tests/soak/run [--minutes M] [--sample-seconds S] [--arch i686|x86_64|both]
                      [--memory-bound-kib K]
Not part of the test command. Builds are found like the end-to-end tests find
them (build/win-<arch>, or ROLLIMAR_E2E_BUILD_<ARCH>); ROLLIMAR_WINEPREFIX
reuses a prefix. Its X server takes a free display number itself.
The figures also go to build/soak/soak-<arch>-<mode>.json.
"""

import argparse
import json
import sys
import time

import harness
from harness import FrameCounter, cpu_seconds, memory_kib

FPS = 50
WIDTH = 640
READS = 5
OUT_DIR = harness.ROOT / "build" / "soak"


def sample(rig, pid):
    """The lowest of READS reads of each figure, and the raw procstat lines."""
    code, out = rig.session.run(rig.program("procstat.exe"), harness.SAVER_TITLE, str(READS), timeout=60)
    if code != 0:
        raise AssertionError(f"procstat.exe failed with {code}: {out}")
    reads = [json.loads(line) for line in out.splitlines() if line.strip().startswith("{")]
    status = []
    for _ in range(READS):
        status.append(memory_kib(pid))
        time.sleep(0.05)
    low = {key: min(r[key] for r in reads) for key in ("privateUsage", "workingSetSize", "pagefileUsage",
                                                      "gdiObjects", "userObjects", "windows")}
    tables = [r["gdiTable"] for r in reads if r["gdiTable"] is not None]
    low["gdiTable"] = min(tables) if tables else None
    low["rssAnonKiB"] = min(s["RssAnon"] for s in status)
    low["vmRssKiB"] = min(s["VmRSS"] for s in status)
    return low


def counts_available(first):
    """Which GUI counts mean something here: the system's, or ours."""
    if first["gdiObjects"] or first["userObjects"]:
        return {"gdi": "gdiObjects", "user": "userObjects"}
    return {"gdi": "gdiTable" if first["gdiTable"] is not None else None, "user": "windows"}


def soak_one(rig, full_screen, seconds, every, bound_kib):
    mode = "full screen" if full_screen else "windowed"
    rig.use(24)
    rig.session.reg_set("FPS", str(FPS))
    rig.session.reg_set("Width", str(WIDTH))
    rig.session.reg_set("FullScreen", "1" if full_screen else "0")
    before = harness.reg_export(rig.session)
    proc = rig.start_saver("/s")
    window = rig.saver_window(proc, 60)
    rig.wait_drawing(f"soak-{'full' if full_screen else 'windowed'}", timeout=30)
    pids = proc.program_pids()
    if len(pids) != 1:
        raise harness.HarnessError(f"expected one saver process, found {pids}")
    pid = pids[0]
    counter = FrameCounter(rig.screen.name, window.id)
    failures = []
    samples = []
    try:
        started = time.monotonic()
        cpu_start = cpu_seconds(pid)
        warm_up = min(60.0, seconds / 5)
        digest = counter.screen_digest()
        next_at = started + min(warm_up, every)
        end_at = started + seconds
        print(f"== {rig.arch}, {mode}: FPS {FPS}, Width {WIDTH}, {seconds / 60:g} min, a sample every {every:g} s "
              f"(warm-up {warm_up:g} s); saver pid {pid}", flush=True)
        print(f"{'t/s':>6} {'frames':>7} {'fps':>6} {'RssAnon':>9} {'VmRSS':>9} {'Pagefile':>9} "
              f"{'GDI':>5} {'USER':>5} {'gdiTable':>8} {'windows':>7} {'screen':>8}", flush=True)
        last_frames, last_t = 0, 0.0
        while True:
            counter.pump(min(next_at, end_at))
            if not proc.alive():
                raise AssertionError(f"the saver ended by itself with exit code {proc.returncode}")
            # The interval's frames up to now, before the sample's own time.
            counter.pump(time.monotonic())
            t = time.monotonic() - started
            frames = counter.frames - last_frames
            rate = frames / (t - last_t) if t > last_t else 0.0
            last_frames, last_t = counter.frames, t
            figures = sample(rig, pid)
            new_digest = counter.screen_digest()
            changed = new_digest != digest
            digest = new_digest
            figures.update(t=round(t, 1), frames=frames, fps=round(rate, 1), screenChanged=changed,
                           warmUp=t < warm_up)
            samples.append(figures)
            print(f"{t:6.0f} {frames:7d} {rate:6.1f} {figures['rssAnonKiB']:8d}K {figures['vmRssKiB']:8d}K "
                  f"{figures['pagefileUsage'] // 1024:8d}K {figures['gdiObjects']:5d} {figures['userObjects']:5d} "
                  f"{str(figures['gdiTable']):>8} {figures['windows']:7d} {'changed' if changed else 'SAME':>8}",
                  flush=True)
            if rate < FPS / 4:
                failures.append(f"at {t:.0f} s only {rate:.1f} frames per second")
            if not changed:
                failures.append(f"at {t:.0f} s the screen had not changed since the last sample")
            if time.monotonic() >= end_at:
                break
            next_at = max(next_at + every, time.monotonic() + 1)
        cpu = cpu_seconds(pid) - cpu_start
        wall = time.monotonic() - started
        total_frames = counter.frames
    finally:
        counter.close()

    rig.screen.key("a")
    try:
        code = proc.wait(15)
    except TimeoutError:
        code = None
    if code != 0:
        failures.append("still running 15 s after the key" if code is None else f"exit code {code}")
    if harness.reg_export(rig.session) != before:
        failures.append("the settings in the registry changed")

    settled = [s for s in samples if not s["warmUp"]] or samples[-1:]
    start, end = settled[0], samples[-1]
    available = counts_available(samples[0])
    growth = end["rssAnonKiB"] - start["rssAnonKiB"]
    if growth > bound_kib:
        failures.append(f"RssAnon grew by {growth} KiB after the warm-up (bound {bound_kib} KiB)")
    if end["privateUsage"] and end["privateUsage"] - start["privateUsage"] > bound_kib * 1024:
        failures.append(f"PrivateUsage grew by {(end['privateUsage'] - start['privateUsage']) // 1024} KiB")
    for kind, key in available.items():
        if key is not None and end[key] > start[key]:
            failures.append(f"{kind.upper()} objects ({key}) rose from {start[key]} to {end[key]}")

    summary = {
        "arch": rig.arch, "mode": mode, "fps": FPS, "width": WIDTH, "seconds": round(wall, 1),
        "framesDrawn": total_frames, "averageFps": round(total_frames / wall, 2),
        "cpuPercentOfOneCore": round(100 * cpu / wall, 1), "exitCode": code,
        "start": start, "end": end,
        "rssAnonGrowthKiB": growth,
        "gdiCount": available["gdi"] or "not available", "userCount": available["user"],
        "samples": samples, "failures": failures,
    }
    OUT_DIR.mkdir(parents=True, exist_ok=True)
    out = OUT_DIR / f"soak-{rig.arch}-{'full' if full_screen else 'windowed'}.json"
    out.write_text(json.dumps(summary, indent=1))

    def gui(s):
        return ", ".join(f"{key} {s[key]}" for key in available.values() if key is not None)
    print(f"-- {rig.arch}, {mode}: {total_frames} frames in {wall:.0f} s ({total_frames / wall:.1f} per second), "
          f"CPU {100 * cpu / wall:.1f} % of one core, exit code {code}")
    print(f"   after warm-up (t={start['t']:.0f} s): RssAnon {start['rssAnonKiB']} KiB, VmRSS {start['vmRssKiB']} KiB, "
          f"{gui(start)}")
    print(f"   at the end    (t={end['t']:.0f} s): RssAnon {end['rssAnonKiB']} KiB, VmRSS {end['vmRssKiB']} KiB, "
          f"{gui(end)}")
    print(f"   drift: RssAnon {growth:+d} KiB, VmRSS {end['vmRssKiB'] - start['vmRssKiB']:+d} KiB"
          + "".join(f", {key} {end[key] - start[key]:+d}" for key in available.values() if key is not None))
    if not samples[0]["privateUsage"]:
        print("   GetProcessMemoryInfo gives PrivateUsage 0 here: memory is judged by RssAnon of the process")
    if available["gdi"] == "gdiTable":
        print("   GetGuiResources gives 0 here: GDI objects are the entries in use in the process's GDI handle "
              "table, USER objects the windows it owns")
    elif available["gdi"] is None:
        print("   GDI object counts are not available here; USER objects are the windows the process owns")
    print(f"   {'FAILED: ' + '; '.join(failures) if failures else 'passed'} ({out})", flush=True)
    return not failures


def main():
    parser = argparse.ArgumentParser(prog="tests/soak/run", description=__doc__.split("\n\n")[0])
    parser.add_argument("--minutes", type=float, default=10.0, help="length of each run (default 10)")
    parser.add_argument("--sample-seconds", type=float, default=30.0, help="time between samples (default 30)")
    parser.add_argument("--arch", choices=[*harness.ARCHES, "both"], default="both")
    parser.add_argument("--memory-bound-kib", type=int, default=2048,
                        help="allowed growth of the saver's memory after the warm-up (default 2048)")
    options = parser.parse_args()
    if options.minutes <= 0 or options.sample_seconds <= 0:
        parser.error("--minutes and --sample-seconds must be positive")
    arches = harness.ARCHES if options.arch == "both" else (options.arch,)

    session = harness.WineSession()
    displays = harness.Displays(session)
    passed = True
    try:
        for arch in arches:
            rig = harness.Rig(session, displays, arch)
            try:
                for full_screen in (True, False):
                    try:
                        passed &= soak_one(rig, full_screen, options.minutes * 60, options.sample_seconds,
                                           options.memory_bound_kib)
                    except (AssertionError, TimeoutError) as error:
                        print(f"   FAILED: {error}", flush=True)
                        passed = False
            finally:
                rig.session.reg_clear()
                rig.finish()
    finally:
        displays.close()
        session.close()
    print("soak: passed" if passed else "soak: FAILED")
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
