"""What the built .scr carries: only system DLLs among its imports (the run
time is linked in statically), the manifest and the version resource."""

import subprocess

import harness

# DLLs every Windows installation has.
SYSTEM_DLLS = {"advapi32.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "shell32.dll",
               "user32.dll", "winmm.dll"}


def _objdump(arch, *args):
    tool = f"{arch}-w64-mingw32-objdump"
    scr = harness.artifact(arch, "ROLLIMAR.scr")
    return subprocess.run([tool, *args, str(scr)], capture_output=True, text=True, check=True).stdout


def test_imports_only_system_dlls(arch):
    names = {line.split(":", 1)[1].strip().lower() for line in _objdump(arch, "-p").splitlines()
             if line.strip().startswith("DLL Name:")}
    assert names, "no imports found"
    assert names <= SYSTEM_DLLS, f"imports beyond the system's: {sorted(names - SYSTEM_DLLS)}"


def test_embeds_manifest_and_version(arch):
    scr = harness.artifact(arch, "ROLLIMAR.scr")
    data = scr.read_bytes()
    assert b"PerMonitorV2" in data, "no per-monitor DPI awareness in the manifest"
    assert b"Microsoft.Windows.Common-Controls" in data, "no common controls 6 in the manifest"
    assert "VS_VERSION_INFO".encode("utf-16-le") in data, "no version resource"
    assert "ROLLIMAR Saver".encode("utf-16-le") in data
