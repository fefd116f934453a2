"""The release folder as a user downloads it: the checksums check, each zip
holds the right build, a bilingual README.txt and the licence with fixed
times, every program carries the VERSION file's version, the source tarball
holds the tree with fixed times, the Debian package installs with apt and
goes again, and a second release made from a copy of the tree in another
folder has the very same bytes."""

import os
import pathlib
import re
import shutil
import subprocess
import tarfile
import time
import zipfile

import pytest

from conftest import NAME, ROOT, VERSION

# The zip flavour, the mingw triple of its build and objdump's name for the format.
ZIPS = {"win64": ("x86_64", "pei-x86-64"), "win32": ("i686", "pei-i386")}
DEB = f"rollimar-saver_{VERSION}_amd64.deb"
SOURCE = f"{NAME}-source.tar.gz"
EPOCH = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))


def release_files(folder):
    return sorted(p.name for p in folder.iterdir())


def test_checksums_cover_every_file_and_check(release_dir):
    assert release_files(release_dir) == sorted(
        ["SHA256SUMS", f"{NAME}-setup.exe", f"{NAME}-win64.zip", f"{NAME}-win32.zip", DEB, SOURCE])
    listed = [line.split(None, 1)[1].lstrip("*") for line in (release_dir / "SHA256SUMS").read_text().splitlines()]
    assert sorted(listed) == sorted(set(release_files(release_dir)) - {"SHA256SUMS"})
    result = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=release_dir, capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr


def extract(release_dir, kind, tmp_path):
    with zipfile.ZipFile(release_dir / f"{NAME}-{kind}.zip") as archive:
        infos = archive.infolist()
        archive.extractall(tmp_path)
    return infos


@pytest.mark.parametrize("kind", sorted(ZIPS))
def test_zip_holds_its_build_and_readme(release_dir, kind, tmp_path):
    infos = extract(release_dir, kind, tmp_path)
    assert [i.filename for i in infos] == ["ROLLIMAR.scr", "README.txt", "LICENSE.txt"]
    assert (tmp_path / "LICENSE.txt").read_bytes() == (ROOT / "LICENSE").read_bytes().replace(b"\n", b"\r\n")
    stamp = time.gmtime(EPOCH)[:6]
    for info in infos:
        # Zip times are kept in two-second steps.
        assert info.date_time[:5] == stamp[:5] and abs(info.date_time[5] - stamp[5]) <= 1, \
            f"{info.filename}: {info.date_time}, not the commit's time {stamp}"
    arch, pe_format = ZIPS[kind]
    header = subprocess.run([f"{arch}-w64-mingw32-objdump", "-f", str(tmp_path / "ROLLIMAR.scr")],
                            capture_output=True, text=True, check=True).stdout
    assert f"file format {pe_format}" in header, f"the {kind} zip holds another build:\n{header}"
    readme = (tmp_path / "README.txt").read_bytes()
    assert readme.startswith(b"\xef\xbb\xbf"), "README.txt has no byte-order mark"
    assert readme.count(b"\n") == readme.count(b"\r\n"), "README.txt has lines without CRLF"
    text = readme.decode("utf-8-sig")
    assert "@" not in text, "a placeholder is left in README.txt"
    for words in (VERSION, "Install", "System32", "インストール", "スクリーン セーバー"):
        assert words in text, f"README.txt lacks {words!r}"


def version_resource(arch, program):
    """The version resource of a PE file, as windres prints it."""
    return subprocess.run([f"{arch}-w64-mingw32-windres", "-J", "coff", "-O", "rc", "-i", str(program)],
                          capture_output=True, text=True, check=True).stdout


@pytest.mark.parametrize("kind", sorted(ZIPS) + ["setup"])
def test_programs_carry_the_version(release_dir, kind, tmp_path):
    if kind == "setup":
        arch, program = "i686", release_dir / f"{NAME}-setup.exe"
    else:
        extract(release_dir, kind, tmp_path)
        arch, program = ZIPS[kind][0], tmp_path / "ROLLIMAR.scr"
    rc = version_resource(arch, program)
    numbers = ", ".join(VERSION.split(".")) + ", 0"
    assert re.search(rf"^\s*FILEVERSION {numbers}\s*$", rc, re.M), rc
    assert re.search(rf"^\s*PRODUCTVERSION {numbers}\s*$", rc, re.M), rc
    for key in ("FileVersion", "ProductVersion"):
        assert re.search(rf'VALUE "{key}", "{re.escape(VERSION)}(\.0)?"', rc), f"{key} is not {VERSION}:\n{rc}"


def test_source_tarball_holds_the_tree_with_the_commits_time(release_dir):
    listed = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=ROOT, check=True,
                            capture_output=True, text=True).stdout.split()
    with tarfile.open(release_dir / SOURCE) as archive:
        members = archive.getmembers()
        files = {m.name: m for m in members if m.isfile()}
        assert {m.name.split("/")[0] for m in members} == {NAME}
        assert sorted(name[len(NAME) + 1:] for name in files) == sorted(n for n in listed if (ROOT / n).is_file())
        for name in ("LICENSE", "VERSION", "tools/release"):
            assert archive.extractfile(f"{NAME}/{name}").read() == (ROOT / name).read_bytes(), name
        assert files[f"{NAME}/tools/release"].mode == 0o755 and files[f"{NAME}/LICENSE"].mode == 0o644
    assert {(m.mtime, m.uid, m.gid, m.uname, m.gname) for m in members} == {(EPOCH, 0, 0, "root", "root")}


def dpkg_status(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True).stdout


@pytest.mark.skipif(os.geteuid() != 0, reason="installs the package with apt: needs root")
def test_the_debian_package_installs_with_apt_and_goes_again(release_dir):
    if dpkg_status("rollimar-saver") == "install ok installed":
        pytest.skip("rollimar-saver is installed on this machine already; the check needs one without it")
    apt = ["apt-get", "-o", "DPkg::Lock::Timeout=120", "-y"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    program = pathlib.Path("/usr/libexec/xscreensaver/rollimar")
    try:
        result = subprocess.run(apt + ["install", "--no-install-recommends", str(release_dir / DEB)],
                                capture_output=True, text=True, env=env)
        assert result.returncode == 0, result.stdout + result.stderr
        assert dpkg_status("rollimar-saver") == "install ok installed"
        shown = subprocess.run([str(program), "--help"], capture_output=True, text=True)
        assert shown.returncode == 0 and shown.stdout.startswith("Usage: rollimar")
        manual = subprocess.run(["man", "-w", "6", "rollimar"], capture_output=True, text=True)
        assert manual.stdout.strip() == "/usr/share/man/man6/rollimar.6.gz", manual.stdout + manual.stderr
    finally:
        result = subprocess.run(apt + ["purge", "rollimar-saver"], capture_output=True, text=True, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
    assert dpkg_status("rollimar-saver") in ("", "unknown ok not-installed")
    assert not program.exists() and not pathlib.Path("/usr/share/doc/rollimar-saver").exists()


def copy_tree(destination):
    """The checked-out files with their changes, committed in a repository of
    their own, as a user's checkout of the tag would be."""
    listed = subprocess.run(["git", "ls-files", "-z", "-co", "--exclude-standard"], cwd=ROOT, check=True,
                            capture_output=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        source = ROOT / name
        if source.is_file():
            target = destination / name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, target)
    git = ["git", "-c", "user.name=release test", "-c", "user.email=release-test@invalid"]
    subprocess.run(git + ["init", "-q"], cwd=destination, check=True)
    subprocess.run(git + ["add", "-A"], cwd=destination, check=True)
    subprocess.run(git + ["commit", "-q", "-m", "copy"], cwd=destination, check=True)


def test_release_from_another_folder_has_the_same_bytes(release_dir, tmp_path):
    other = tmp_path / "elsewhere" / "rollimar"
    copy_tree(other)
    result = subprocess.run(["tools/release", "--allow-dirty", "--out", str(tmp_path / "dist")], cwd=other,
                            capture_output=True, text=True, timeout=900)
    assert result.returncode == 0, result.stdout + result.stderr
    again = tmp_path / "dist" / NAME
    assert release_files(again) == release_files(release_dir)
    # Both .scr builds byte for byte first: they are what the zips and the
    # installer carry, and what a user checks a download against.
    for kind in ZIPS:
        ours = ROOT / "build" / "release" / "stage" / kind / "ROLLIMAR.scr"
        theirs = other / "build" / "release" / "stage" / kind / "ROLLIMAR.scr"
        assert subprocess.run(["cmp", str(ours), str(theirs)]).returncode == 0, f"the {kind} .scr builds differ"
        for scr, tree in ((ours, ROOT), (theirs, other)):
            leaked = [p for p in (str(tree), str(tree / "build")) if p.encode() in scr.read_bytes()]
            assert not leaked, f"{scr} holds the path {leaked}"
    different = [name for name in release_files(release_dir)
                 if (release_dir / name).read_bytes() != (again / name).read_bytes()]
    assert not different, f"the second release differs in {different}"
