#!/usr/bin/env python3
"""Writes a reproducible zip: the members in the order given, each with the
same fixed time stamp and plain permissions, so that the same inputs give the
same bytes on every machine.
Usage: make-zip.py OUT.zip EPOCH_SECONDS NAME=FILE..."""

import sys
import time
import zipfile


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    out, epoch, members = argv[1], int(argv[2]), argv[3:]
    # Zip times have two-second steps and start in 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(out, "w") as archive:
        for member in members:
            name, _, path = member.partition("=")
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0
            with open(path, "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
