"""The Windows-side tests of our window layer, which need a display: run on
the suite's Xvfb for each architecture."""

import harness


def test_window_layer(rig):
    rig.use(24)
    code, out = rig.session.run(rig.program("win32_window_tests.exe"), timeout=60)
    assert code == 0, out
