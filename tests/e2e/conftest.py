"""Fixtures of the end-to-end tests: one Wine session and its displays for
the whole run, and per test a rig for one architecture of the saver."""

import os
import signal

import pytest

import harness


def _interrupt(signum, frame):
    raise KeyboardInterrupt(f"signal {signum}")


def pytest_configure(config):
    # A run stopped from outside still tears down: Xvfb, Wine and the
    # programs under test are stopped by the fixtures' finalizers.
    signal.signal(signal.SIGTERM, _interrupt)


def _arches():
    wanted = os.environ.get("ROLLIMAR_E2E_ARCHES", " ".join(harness.ARCHES)).split()
    unknown = set(wanted) - set(harness.ARCHES)
    if unknown:
        raise pytest.UsageError(f"ROLLIMAR_E2E_ARCHES: unknown {sorted(unknown)}")
    return wanted


@pytest.fixture(scope="session")
def session():
    try:
        wine = harness.WineSession()
    except harness.HarnessError as error:
        pytest.exit(str(error), returncode=3)
    try:
        yield wine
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
def rig(session, displays, arch):
    test_rig = harness.Rig(session, displays, arch)
    try:
        yield test_rig
    finally:
        test_rig.finish()
