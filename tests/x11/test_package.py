"""The Debian package and the daemon's option file: the program and the
file where the daemon looks for them, and every option the file offers is
one the program takes, with the program's own limits and defaults."""

import re
import subprocess
import xml.etree.ElementTree as ElementTree

import xharness

OPTION_FILE = xharness.ROOT / "src" / "x11" / "rollimar.xml"


def package():
    debs = sorted(xharness.BUILD.glob("rollimar-saver_*_amd64.deb"))
    assert debs, f"no package in {xharness.BUILD} (tests/x11/run makes it)"
    return debs[-1]


def test_the_package_puts_the_program_and_its_option_file_where_the_daemon_looks():
    listing = subprocess.run(["dpkg-deb", "-c", str(package())], capture_output=True, text=True, check=True).stdout
    files = {line.split()[-1]: line.split()[0] for line in listing.splitlines() if not line.endswith("/")}
    assert files == {"./usr/libexec/xscreensaver/rollimar": "-rwxr-xr-x",
                     "./usr/share/xscreensaver/config/rollimar.xml": "-rw-r--r--"}
    fields = {name: subprocess.run(["dpkg-deb", "-f", str(package()), name], capture_output=True, text=True,
                                   check=True).stdout.strip() for name in ("Package", "Architecture", "Depends")}
    assert fields["Package"] == "rollimar-saver" and fields["Architecture"] == "amd64"
    for library in ("libx11-6", "libxext6", "libxrender1"):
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
