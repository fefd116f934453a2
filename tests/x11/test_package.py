"""The Debian package and the daemons' files: the program and its files
where the daemons and a Debian user look for them (the program on the PATH
too), lintian without an error
or a warning, the same bytes when packed again later, a manual page that
lists every option of --help, and every option the X11 daemon's option file
offers is one the program takes, with the program's own limits and
defaults."""

import gzip
import os
import re
import shutil
import subprocess
import time
import xml.etree.ElementTree as ElementTree

import pytest

import xharness

OPTION_FILE = xharness.ROOT / "src" / "x11" / "rollimar.xml"
DOCS = "./usr/share/doc/rollimar-saver/"
# The Wayland program goes into the same package where it is built.
WAYLAND_FILES = ({"./usr/bin/rollimar-wayland": "-rwxr-xr-x", "./usr/share/man/man6/rollimar-wayland.6.gz": "-rw-r--r--"}
                 if (xharness.BUILD / "src" / "wayland" / "rollimar-wayland").exists() else {})


def package():
    debs = sorted(xharness.BUILD.glob("rollimar-saver_*_amd64.deb"))
    assert debs, f"no package in {xharness.BUILD} (tests/x11/run makes it)"
    return debs[-1]


def listing(deb):
    """{path: (mode, owner, time)} of every entry of a package."""
    text = subprocess.run(["dpkg-deb", "-c", str(deb)], capture_output=True, text=True, check=True).stdout
    entries = {}
    for line in text.splitlines():
        mode, owner, _, day, clock, path = line.split(None, 5)
        entries[path] = (mode, owner, f"{day} {clock}")
    return entries


def member(deb, path, tmp_path):
    """The bytes of one file of a package."""
    subprocess.run(["dpkg-deb", "-x", str(deb), str(tmp_path)], check=True)
    return (tmp_path / path).read_bytes()


def test_the_package_puts_every_file_where_the_daemons_and_debian_look():
    files = {path: entry[0] for path, entry in listing(package()).items() if not path.endswith("/")}
    assert files == {"./usr/libexec/xscreensaver/rollimar": "-rwxr-xr-x",
                     "./usr/bin/rollimar -> ../libexec/xscreensaver/rollimar": "lrwxrwxrwx",
                     "./usr/share/xscreensaver/config/rollimar.xml": "-rw-r--r--",
                     "./usr/share/applications/screensavers/rollimar.desktop": "-rw-r--r--",
                     "./usr/share/man/man6/rollimar.6.gz": "-rw-r--r--",
                     DOCS + "copyright": "-rw-r--r--",
                     DOCS + "changelog.gz": "-rw-r--r--",
                     **WAYLAND_FILES}
    assert {entry[1] for entry in listing(package()).values()} == {"root/root"}
    fields = {name: subprocess.run(["dpkg-deb", "-f", str(package()), name], capture_output=True, text=True,
                                   check=True).stdout.strip() for name in ("Package", "Architecture", "Depends")}
    assert fields["Package"] == "rollimar-saver" and fields["Architecture"] == "amd64"
    for library in ("libx11-6", "libxext6", "libxrender1", *(["libwayland-client0"] if WAYLAND_FILES else [])):
        assert library in fields["Depends"]


def help_limits():
    """(lowest, highest, step, default) of each numeric option, from --help."""
    text = subprocess.run([str(xharness.PROGRAM), "--help"], capture_output=True, text=True, check=True).stdout
    return {m[0]: tuple(int(v) for v in m[1:]) for m in
            re.findall(r"(--[a-z-]+) [A-Z]\s+.*?(\d+) to (\d+) in steps of (\d+) \(default (\d+)\)", text)}


def accepted(*args):
    return subprocess.run([str(xharness.PROGRAM), *args, "--help"], capture_output=True).returncode == 0


def test_the_option_file_offers_the_programs_options_with_its_limits():
    tree = ElementTree.parse(OPTION_FILE).getroot()
    assert tree.tag == "screensaver" and tree.get("name") == "rollimar"
    assert tree.find("command").get("arg") == "--root"
    limits = help_limits()
    numbers = tree.iter("number")
    offered = set()
    for number in numbers:
        option = number.get("arg").split()[0]
        lowest, highest, _, default = limits[option]
        assert (int(number.get("low")), int(number.get("high")), int(number.get("default"))) == \
            (lowest, highest, default), option
        assert accepted(*number.get("arg").replace("%", number.get("default")).split())
        offered.add(option)
    assert offered == set(limits)
    for boolean in tree.iter("boolean"):
        option = boolean.get("arg-set") or boolean.get("arg-unset")
        assert option and accepted(option), boolean.get("id")
    assert {b.get("arg-set") or b.get("arg-unset") for b in tree.iter("boolean")} == \
        {"--windowed", "--no-resample", "--fps"}


@pytest.mark.skipif(shutil.which("lintian") is None, reason="lintian is not installed (tools/setup installs it)")
def test_lintian_finds_no_error_and_no_warning_and_the_theme_entry_is_valid():
    result = subprocess.run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit", str(package())],
                            capture_output=True, text=True)
    found = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
    assert result.returncode == 0 and not found, result.stdout + result.stderr
    entry = subprocess.run(["desktop-file-validate", str(xharness.ROOT / "src" / "x11" / "rollimar.desktop")],
                           capture_output=True, text=True)
    # A hint remains, as for the daemon's own entries: Screensaver is a
    # reserved category, not one of the main ones.
    problems = [line for line in entry.stdout.splitlines() if ": hint: " not in line]
    assert entry.returncode == 0 and not problems, entry.stdout


def test_the_manual_page_lists_every_option_of_the_help(tmp_path):
    page = gzip.decompress(member(package(), "usr/share/man/man6/rollimar.6.gz", tmp_path)).decode()
    help_text = subprocess.run([str(xharness.PROGRAM), "--help"], capture_output=True, text=True, check=True).stdout
    options = re.findall(r"^  (--[a-z-]+)(?: ([A-Z]+))?  ", help_text, re.M)
    assert len(options) >= 10
    for option, argument in options:
        tag = r"\fB" + option.replace("-", r"\-") + r"\fR" + (rf" \fI{argument}\fR" if argument else "")
        assert f".TP\n{tag}\n" in page, f"{option} is not in the manual page"
    assert page.count(".TP\n\\fB\\-\\-") == len(options)
    assert page.startswith(".TH ROLLIMAR 6 ") and "\nrollimar \\- the desktop as an endless rotozoom\n" in page
    # gzip -9n: no file name and no time in the header.
    raw = (tmp_path / "usr/share/man/man6/rollimar.6.gz").read_bytes()
    assert raw[3] & 0x08 == 0 and raw[4:8] == b"\0\0\0\0"
    if shutil.which("man"):
        warnings = subprocess.run(["man", "--warnings", "-l", "-"], input=page, capture_output=True, text=True,
                                  env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        assert warnings.returncode == 0 and warnings.stderr == "", warnings.stderr


def test_packing_again_later_gives_the_same_bytes_with_the_commits_time(tmp_path):
    """cpack takes every file time from SOURCE_DATE_EPOCH (the commit's time
    when it is not given), so packing again after the files were touched
    gives the same package."""
    epoch = int(subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=xharness.ROOT, capture_output=True,
                               text=True, check=True).stdout)
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    subprocess.run(["cpack", "-G", "DEB"], cwd=xharness.BUILD, env=env, check=True, capture_output=True)
    first = tmp_path / "first.deb"
    shutil.copy(package(), first)
    # Kept on purpose: file times have whole seconds, so the files touched
    # below get a time other than the one the first package was made with.
    time.sleep(1.1)
    for staged in (xharness.PROGRAM, xharness.BUILD / "src" / "x11" / "doc" / "copyright"):
        os.utime(staged)
    subprocess.run(["cpack", "-G", "DEB"], cwd=xharness.BUILD, env=env, check=True, capture_output=True)
    assert package().read_bytes() == first.read_bytes(), "packing again gave other bytes"
    stamp = time.strftime("%Y-%m-%d %H:%M", time.localtime(epoch))
    assert {entry[2] for entry in listing(package()).values()} == {stamp}
