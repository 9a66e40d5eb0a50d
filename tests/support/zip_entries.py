#!/usr/bin/env python3
"""Reads a package with Python's zipfile, independently of the reader under test.

zip_entries.py ARCHIVE            prints the entry names in archive order, one per line (UTF-8)
zip_entries.py ARCHIVE NAME       writes the bytes of entry NAME to standard output
zip_entries.py --methods ARCHIVE  prints each entry's method (0 stored, 8 deflated) and name
zip_entries.py --read-all ARCHIVE tests the archive and reads every entry; prints why it cannot,
                                  exiting 1, or nothing
"""

import sys
import zipfile


def read_all(path):
    try:
        with zipfile.ZipFile(path) as archive:
            damaged = archive.testzip()
            if damaged is not None:
                sys.exit("damaged entry: " + damaged)
            for info in archive.infolist():
                archive.read(info)
    except Exception as error:  # any failure at all is the verdict
        sys.exit(f"{type(error).__name__}: {error}")


def main():
    if sys.argv[1] == "--read-all":
        read_all(sys.argv[2])
        return
    methods = sys.argv[1] == "--methods"
    with zipfile.ZipFile(sys.argv[2 if methods else 1]) as archive:
        if archive.testzip() is not None:
            sys.exit("damaged entry: " + archive.testzip())
        if methods:
            for info in archive.infolist():
                sys.stdout.buffer.write(f"{info.compress_type} ".encode() +
                                        info.filename.encode("utf-8") + b"\n")
        elif len(sys.argv) > 2:
            sys.stdout.buffer.write(archive.read(sys.argv[2]))
        else:
            for info in archive.infolist():
                sys.stdout.buffer.write(info.filename.encode("utf-8") + b"\n")


if __name__ == "__main__":
    main()
