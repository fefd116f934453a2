"""Who enlarges rollimar's frames: with ROLLIMAR_PRESENTER unset (auto) the
trial measures our own enlarging and the server's, counting the server's
time to answer each frame, and on Xvfb, a software server, keeps our own."""

import pytest

import xharness


# Under the sanitizers our own enlarging is several times slower and the
# server's is not, so the trial rightly keeps the server's there.
@pytest.mark.skipif(b"AddressSanitizer" in xharness.PROGRAM.read_bytes(),
                    reason="the sanitizers slow our own enlarging, which the trial measures")
def test_auto_keeps_our_own_enlarging_on_xvfb(servers):
    server = servers(24, 3840, 2160)
    server.set_desktop()
    run = xharness.start(server, "--window", "--max-fps", "50", "--frames", "140", timeout=30)
    assert run.wait(60) == 0
    rest = run.stderr_rest()
    assert "enlarged here" in run.line and "measuring both enlargings" in run.line, run.line
    assert "frames now enlarged by the server" in rest, rest
    assert "the trial kept frames enlarged here" in rest, rest
