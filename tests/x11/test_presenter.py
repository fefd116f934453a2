"""Who enlarges rollimar's frames: with ROLLIMAR_PRESENTER unset (auto) the
trial measures our own enlarging and the server's, counting the server's
time to answer each frame, and keeps the one that cost less per frame.
Which one that is depends on the machine and its load, on a software
server too, so the test holds the trial to its rule, not to a winner."""

import re

import xharness


def test_auto_measures_both_enlargings_and_keeps_the_cheaper(servers):
    server = servers(24, 3840, 2160)
    server.set_desktop()
    # Enough frames for both measures (each at least 40 frames and 20 ms of
    # cost) at any load; the trial's line comes as soon as it has decided.
    run = xharness.start(server, "--window", "--max-fps", "50", "--frames", "400", timeout=30)
    assert run.wait(60) == 0
    rest = run.stderr_rest()
    assert "enlarged here" in run.line and "measuring both enlargings" in run.line, run.line
    assert "frames now enlarged by the server" in rest, rest
    kept = re.search(r"the trial kept frames (enlarged here|enlarged by the server): "
                     r"here ([0-9.]+) ms, by the server ([0-9.]+) ms per frame", rest)
    assert kept, rest
    here, by_server = float(kept.group(2)), float(kept.group(3))
    # The figures are rounded to 10 µs: equal ones may have gone either way.
    if here != by_server:
        assert (kept.group(1) == "enlarged here") == (here < by_server), rest
