#!/usr/bin/env python3
"""Checks every project include against the table of parts in CONVENTIONS.md.

Usage: check-include-directions.py SOURCE_ROOT

A row `| `folder` | may include |` names a part and the parts it may include; a part covers the
folders below it that have no row of their own. An include of a part's own headers is always
allowed. Fails naming each include against the table, and each folder of sources with no row.
"""
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".cpp"}
ROW = re.compile(r"^\|\s*`([a-z][a-z/]*)`\s*\|(.*)\|\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_table(conventions):
    rules = {}
    for line in conventions.read_text(encoding="utf-8").splitlines():
        match = ROW.match(line)
        if not match:
            continue
        allowed = match.group(2).strip()
        if allowed == "everything":
            rules[match.group(1)] = None
        else:
            rules[match.group(1)] = set(re.findall(r"`([a-z][a-z/]*)`", allowed))
    return rules


def part_of(path, rules):
    """The longest row that `path` (a root-relative posix path) lies in, or None."""
    best = None
    for part in rules:
        if (path == part or path.startswith(part + "/")) and (best is None or len(part) > len(best)):
            best = part
    return best


def covers(granted, target):
    return target == granted or target.startswith(granted + "/")


def main():
    root = pathlib.Path(sys.argv[1])
    rules = read_table(root / "CONVENTIONS.md")
    if not rules:
        print("CONVENTIONS.md has no table of parts")
        return 1
    faults = []
    unruled = set()
    for file in sorted(root.rglob("*")):
        relative = file.relative_to(root).as_posix()
        if file.suffix not in SOURCE_SUFFIXES or relative.startswith(("build/", ".")):
            continue
        part = part_of(relative, rules)
        if part is None:
            unruled.add(file.parent.relative_to(root).as_posix())
            continue
        allowed = rules[part]
        if allowed is None:
            continue
        for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = match.group(1)
            if not (root / target).exists():
                continue  # a header of a test's own support folder or a generated one
            target_part = part_of(target, rules)
            if target_part == part or covers(part, target):
                continue
            if target_part is not None and any(covers(g, target) for g in allowed):
                continue
            faults.append(f"{relative}:{number}: {part} may not include {target}")
    for folder in sorted(unruled):
        faults.append(f"{folder}: a folder of sources that CONVENTIONS.md's table of parts does not name")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
