"""Shared by the release tests: the release folder under test (made by
tests/release/run with tools/release) and its version."""

import os
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]

VERSION = (ROOT / "VERSION").read_text().split()[0]
NAME = f"ROLLIMAR-Saver-{VERSION}"


@pytest.fixture(scope="session")
def release_dir():
    folder = os.environ.get("ROLLIMAR_RELEASE_DIR")
    if not folder:
        pytest.exit("ROLLIMAR_RELEASE_DIR is not set: run tests/release/run", returncode=3)
    return pathlib.Path(folder)
