"""Fixtures of the native X11 tests: one private Xvfb per depth and option
set, made on first use and stopped at the end of the run."""

import pytest

import xharness


@pytest.fixture(scope="session")
def servers():
    made = {}

    def get(depth=24, width=1024, height=768, extra=()):
        key = (depth, width, height, tuple(extra))
        if key not in made:
            made[key] = xharness.Xvfb(width, height, depth, extra)
        return made[key]

    yield get
    for server in made.values():
        server.stop()


@pytest.fixture
def started():
    """Programs started by a test, ended by their id when it is over."""
    processes = []
    yield processes
    for started in processes:
        xharness.stop(started.process)
