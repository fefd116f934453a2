"""Fixtures of the end-to-end tests: one Wine session and its displays for
the whole run, and per test a rig for one architecture of the saver.

ROLLIMAR_E2E_SHUFFLE=SEED runs the tests in an order shuffled with that seed,
to show that none depends on another having run first."""

import os
import random
import signal

import pytest

import harness


def _interrupt(signum, frame):
    raise KeyboardInterrupt(f"signal {signum}")


def pytest_configure(config):
    # A run stopped from outside still tears down: Xvfb, Wine and the
    # programs under test are stopped by the fixtures' finalizers.
    signal.signal(signal.SIGTERM, _interrupt)
    # Cases that time the frames on the screen: tests/e2e/run runs them after
    # the others, one at a time, so that no case beside them takes the CPU.
    config.addinivalue_line("markers", "alone: times the frames; runs by itself after the cases side by side")
    _separate_worker()


def _separate_worker():
    """Runs side by side (tests/e2e/run -n N) share nothing: each worker has
    X servers of its own (every server takes a free display number itself)
    and a Wine prefix of its own (a copy of the named one, removed again at
    its end), so that its server, registry and single-instance guard are its
    own."""
    worker = os.environ.get("PYTEST_XDIST_WORKER")
    if not worker:
        return
    named = os.environ.get("ROLLIMAR_WINEPREFIX")
    if named:
        os.environ["ROLLIMAR_WINEPREFIX"] = harness.worker_prefix(named, worker)


def pytest_report_header(config):
    seed = os.environ.get("ROLLIMAR_E2E_SHUFFLE")
    return f"tests shuffled with seed {seed!r} (ROLLIMAR_E2E_SHUFFLE)" if seed else None


def pytest_collection_modifyitems(config, items):
    seed = os.environ.get("ROLLIMAR_E2E_SHUFFLE")
    if seed:
        random.Random(seed).shuffle(items)


def _arches():
    wanted = os.environ.get("ROLLIMAR_E2E_ARCHES", " ".join(harness.ARCHES)).split()
    unknown = set(wanted) - set(harness.ARCHES)
    if unknown:
        raise pytest.UsageError(f"ROLLIMAR_E2E_ARCHES: unknown {sorted(unknown)}")
    return wanted


# Every test runs the saver's windows unmanaged: without a window manager a
# managed window has no frame or close box, and gets the keyboard only while
# the pointer is over it; unmanaged, Wine draws the frame and gives the focus
# itself. One mode for the whole run, so that no test depends on where an
# earlier one left the pointer.
WINDOW_MODE_KEY = r"HKCU\Software\Wine\AppDefaults\ROLLIMAR.scr\X11 Driver"


@pytest.fixture(scope="session")
def session():
    try:
        wine = harness.WineSession()
    except harness.HarnessError as error:
        pytest.exit(str(error), returncode=3)
    try:
        wine.reg("add", WINDOW_MODE_KEY, "/v", "Managed", "/d", "N", "/f")
        yield wine
    finally:
        try:
            wine.reg("delete", WINDOW_MODE_KEY, "/v", "Managed", "/f", check=False)
        finally:
            wine.close()


@pytest.fixture(scope="session")
def displays(session):
    servers = harness.Displays(session)
    try:
        yield servers
    finally:
        servers.close()


@pytest.fixture(params=_arches())
def arch(request):
    return request.param


@pytest.fixture
def language():
    """The saver's language: Japanese, unless a case reads its texts in both
    (@pytest.mark.parametrize("arch, language", harness.language_cases()))."""
    return "ja"


@pytest.fixture
def rig(session, displays, arch, language):
    test_rig = harness.Rig(session, displays, arch, language)
    try:
        yield test_rig
    finally:
        test_rig.finish()
