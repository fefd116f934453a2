"""Where things are: the source tree, the screenshots kept for a look, and
the programs of the cross builds."""

from __future__ import annotations

import os
import pathlib

from .processes import HarnessError

ROOT = pathlib.Path(__file__).resolve().parents[3]
SHOTS_DIR = ROOT / "build" / "e2e-shots"
ARCHES = ("i686", "x86_64")


def artifact(arch, name):
    """A file of the cross build for arch (ROLLIMAR.scr, host.exe, ...).
    ROLLIMAR_E2E_BUILD_<ARCH> names the build folder; default build/win-<arch>."""
    base = pathlib.Path(os.environ.get(f"ROLLIMAR_E2E_BUILD_{arch.upper()}", ROOT / "build" / f"win-{arch}"))
    found = sorted(base.rglob(name), key=lambda p: p.stat().st_mtime, reverse=True) if base.is_dir() else []
    if not found:
        raise HarnessError(f"{name} for {arch} not found under {base}; build it first (tools/build-windows)")
    return found[0]
