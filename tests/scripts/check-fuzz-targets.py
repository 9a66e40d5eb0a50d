#!/usr/bin/env python3
"""The fuzz targets are named alike in the build, in scripts/fuzz.sh and in the README.

Usage: check-fuzz-targets.py SOURCE_ROOT
"""
import pathlib
import re
import sys


def main():
    root = pathlib.Path(sys.argv[1])
    built = re.search(r"set\(fuzz_targets ([^)]*)\)", (root / "fuzz/CMakeLists.txt").read_text())
    script = re.search(r"^all=\(([^)]*)\)", (root / "scripts/fuzz.sh").read_text(), re.M)
    readme = (root / "README.md").read_text(encoding="utf-8")
    bullet = re.search(r"`scripts/fuzz\.sh TARGET\.\.\. SECONDS`.*?\((.*?)\)", readme, re.S)
    if not (built and script and bullet):
        print("could not find the list of fuzz targets in one of the three places")
        return 1
    lists = {
        "fuzz/CMakeLists.txt": built.group(1).split(),
        "scripts/fuzz.sh": script.group(1).split(),
        "README.md": [name for name in re.findall(r"`([a-z]+)`", bullet.group(1)) if name != "all"],
    }
    reference = lists["fuzz/CMakeLists.txt"]
    faults = [f"{place} names {names}, the build {reference}"
              for place, names in lists.items() if names != reference]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
