"""The command line: the settings' words, limits and messages are rollimar's;
--help, --version and the exit code 2 of a line that cannot be used."""

import gzip
import os
import re
import shutil
import subprocess

import pytest

from conftest import BUILD, PROGRAM


def run(*args):
    return subprocess.run([str(PROGRAM), *args], capture_output=True, text=True, timeout=10,
                          env={"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": "/nonexistent"})


def test_help_lists_the_options_and_the_idle_daemons_line():
    result = run("--help")
    assert result.returncode == 0
    for option in ("--max-fps N", "--width W", "--full-screen", "--windowed", "--resample", "--no-resample", "--fps",
                   "--verbose", "--version", "--help", "swayidle -w timeout 300 rollimar-wayland"):
        assert option in result.stdout, option


def test_version():
    result = run("--version")
    assert result.returncode == 0 and result.stdout.startswith("rollimar-wayland ")


@pytest.mark.parametrize("args, message", [
    (["--bogus"], "rollimar-wayland: unknown option '--bogus' (see --help)"),
    (["--width"], "rollimar-wayland: option '--width' needs a value"),
    (["--max-fps", "fast"], "rollimar-wayland: option '--max-fps': 'fast' is not a number"),
    (["--fps=1"], "rollimar-wayland: option '--fps' takes no value"),
    (["--frames", "0"], "rollimar-wayland: option '--frames': the count must be at least 1"),
    (["picture.png"], "rollimar-wayland: unexpected argument 'picture.png'"),
])
def test_a_line_that_cannot_be_used_gives_exit_code_2(args, message):
    result = run(*args)
    assert result.returncode == 2
    assert result.stderr.strip() == message


def test_a_value_off_its_step_is_taken_with_a_note():
    # No compositor at that folder: the note comes before the run fails.
    result = run("--max-fps", "49")
    assert "rollimar-wayland: --max-fps 49 taken as 45 (20 to 50 in steps of 5)" in result.stderr
    assert result.returncode == 1


def test_the_manual_page_lists_every_option_of_the_help():
    page = gzip.decompress((BUILD / "src" / "wayland" / "doc" / "rollimar-wayland.6.gz").read_bytes()).decode()
    options = re.findall(r"^  (--[a-z-]+)(?: ([A-Z]+))?  ", run("--help").stdout, re.M)
    assert len(options) >= 10
    for option, argument in options:
        tag = r"\fB" + option.replace("-", r"\-") + r"\fR" + (rf" \fI{argument}\fR" if argument else "")
        assert f".TP\n{tag}\n" in page, f"{option} is not in the manual page"
    assert page.count(".TP\n\\fB\\-\\-") == len(options)
    assert "swayidle \\-w timeout 300 rollimar\\-wayland" in page
    if shutil.which("man"):
        warnings = subprocess.run(["man", "--warnings", "-l", "-"], input=page, capture_output=True, text=True,
                                  env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        assert warnings.returncode == 0 and warnings.stderr == "", warnings.stderr
