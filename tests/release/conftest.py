"""Shared by the release tests: the release folder under test (made by
tests/release/run with tools/release) and its version."""

import os
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
# The end-to-end harness (tests/e2e) starts Xvfb for the installed saver's run.
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

VERSION = (ROOT / "VERSION").read_text().split()[0]
NAME = f"ROLLIMAR-Saver-{VERSION}"


@pytest.fixture(scope="session")
def release_dir():
    folder = os.environ.get("ROLLIMAR_RELEASE_DIR")
    if not folder:
        pytest.exit("ROLLIMAR_RELEASE_DIR is not set: run tests/release/run", returncode=3)
    return pathlib.Path(folder)
