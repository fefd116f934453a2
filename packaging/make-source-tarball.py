#!/usr/bin/env python3
"""Writes the source tarball of a git tree reproducibly: the members of
`git archive` in its order, each stamped with the same time and owned by
root, gzip-compressed without a name or a time in its header, so that the
same tree gives the same bytes on every machine.
Usage: make-source-tarball.py OUT.tar.gz EPOCH_SECONDS PREFIX TREE"""

import gzip
import subprocess
import sys
import tarfile


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    out, epoch, prefix, tree = argv[1], int(argv[2]), argv[3], argv[4]
    # A tree (not a commit) carries no commit id; tar.umask gives the usual
    # 0644 and 0755 whatever the user's umask.
    archive = subprocess.Popen(["git", "-c", "tar.umask=022", "archive", "--format=tar", f"--prefix={prefix}/", tree],
                               stdout=subprocess.PIPE)
    with open(out, "wb") as raw, gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw,
                                              mtime=0) as packed:
        with tarfile.open(fileobj=archive.stdout, mode="r|") as source, \
                tarfile.open(fileobj=packed, mode="w|", format=tarfile.PAX_FORMAT) as target:
            for member in source:
                member.mtime = epoch
                member.uid = member.gid = 0
                member.uname = member.gname = "root"
                member.pax_headers = {}
                target.addfile(member, source.extractfile(member) if member.isfile() else None)
    if archive.wait() != 0:
        print("make-source-tarball: git archive failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
