#!/usr/bin/env python3
"""Every header, library and tool a build tree used comes from a Debian package that
scripts/install-deps.sh installs (scripts/packages/*.txt), or that one of those pulls in, or that
a fresh Debian 12 machine has already. Fails naming each package that would be missing there.

What the build used is read from the tree itself: the compiler's dependency files (`ninja -t
deps`), the linker's (link-inputs/TARGET.d), the absolute paths in the build's commands, the tools
the moc steps run, and the files CMake found. What the program alone needs (its objects, its link,
the commands that make it) must come from run.txt, since scripts/run.sh installs only that.

Usage: check-build-packages.py NINJA BUILD_DIR SOURCE_DIR LISTS_DIR PROGRAM_FILE|-
(- for a tree other than the one scripts/run.sh builds: everything in it is for the tests)
"""

import glob
import json
import os
import re
import shlex
import subprocess
import sys

# A fresh machine: what `mmdebstrap --variant=minbase` installs (the essential and required
# packages), plus what the README asks for to get the sources.
FRESH_MACHINE_EXTRAS = {"git", "ca-certificates", "sudo"}
# Files of no package that a build may still read; everything else outside a package is a
# hand install and fails like a missing package.
UNPACKAGED_ALLOWED = ("/etc/", "/proc/", "/dev/", "/sys/", "/tmp/", "/var/")


def read_list(path):
    with open(path, encoding="utf-8") as lines:
        return {line.split("#")[0].strip() for line in lines} - {""}


def installed_packages(status_path="/var/lib/dpkg/status"):
    """name -> fields of every installed package, arch qualifiers dropped."""
    packages = {}
    with open(status_path, encoding="utf-8", errors="replace") as status:
        for stanza in status.read().split("\n\n"):
            fields = {}
            key = None
            for line in stanza.splitlines():
                if line[:1] in (" ", "\t") and key:
                    fields[key] += " " + line.strip()
                elif ":" in line:
                    key, _, value = line.partition(":")
                    fields[key] = value.strip()
            if fields.get("Status") != "install ok installed":
                continue
            name = fields["Package"]
            merged = packages.setdefault(name, {"Depends": "", "Provides": "", "base": False})
            merged["Depends"] = ", ".join(
                part for part in (merged["Depends"], fields.get("Pre-Depends", ""),
                                  fields.get("Depends", "")) if part)
            merged["Provides"] = ", ".join(
                part for part in (merged["Provides"], fields.get("Provides", "")) if part)
            if fields.get("Essential") == "yes" or fields.get("Priority") == "required":
                merged["base"] = True
    return packages


def package_name(relation):
    """'libfoo:any (>= 1.2)' -> 'libfoo'"""
    return re.split(r"[\s(:\[]", relation.strip(), maxsplit=1)[0]


def closure(roots, packages):
    """The installed packages that installing ROOTS brings along (no recommends), choosing for
    each dependency the first alternative that is installed here, as apt would on a fresh
    machine that ends up like this one."""
    providers = {}
    for name, fields in packages.items():
        for provided in filter(None, fields["Provides"].split(",")):
            providers.setdefault(package_name(provided), set()).add(name)
    found = set()
    pending = [root for root in roots if root in packages]
    while pending:
        name = pending.pop()
        if name in found:
            continue
        found.add(name)
        for group in filter(None, packages[name]["Depends"].split(",")):
            for alternative in group.split("|"):
                wanted = package_name(alternative)
                chosen = ({wanted} if wanted in packages else set()) | providers.get(wanted, set())
                if chosen:
                    pending.extend(chosen)
                    break
    return found


def file_owners(info_dir="/var/lib/dpkg/info"):
    owners = {}
    for listing in glob.glob(os.path.join(info_dir, "*.list")):
        name = os.path.basename(listing)[: -len(".list")].split(":")[0]
        with open(listing, encoding="utf-8", errors="replace") as paths:
            for path in paths:
                owners.setdefault(path.rstrip("\n"), set()).add(name)
    return owners


def owners_of(path, owners):
    """Owning packages of PATH as used, then of the file it resolves to. Debian 12 merges /lib
    into /usr/lib, and dpkg may record either spelling."""
    def spellings(candidate):
        yield candidate
        for short in ("/lib", "/bin", "/sbin", "/lib64"):
            if candidate.startswith(short + "/"):
                yield "/usr" + candidate
            if candidate.startswith("/usr" + short + "/"):
                yield candidate[len("/usr"):]

    for candidate in (os.path.normpath(path), os.path.realpath(path)):
        for spelling in spellings(candidate):
            if spelling in owners:
                return owners[spelling]
    return set()


def run(command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def header_dependencies(ninja, build):
    """object (relative to BUILD) -> files its compilation read"""
    used = {}
    current = None
    for line in run([ninja, "-C", build, "-t", "deps"]).splitlines():
        if not line.strip():
            continue
        if line.startswith(" "):
            used[current].append(line.strip())
        else:
            current = line.split(":")[0]
            used[current] = []
    return used


def link_dependencies(build):
    """target name -> files its link read"""
    used = {}
    for depfile in glob.glob(os.path.join(build, "link-inputs", "*.d")):
        with open(depfile, encoding="utf-8") as text:
            # The first rule lists the inputs; the empty rules after it repeat them one by one.
            rule = text.read().replace("\\\n", " ").split("\n", 1)[0]
        files = rule.partition(": ")[2].split()
        used[os.path.basename(depfile)[: -len(".d")]] = files
    return used


def command_paths(ninja, build, targets=()):
    """absolute paths of existing files named in the commands that build TARGETS (all if none)"""
    paths = set()
    for command in run([ninja, "-C", build, "-t", "commands", *targets]).splitlines():
        try:
            words = shlex.split(command)
        except ValueError:
            words = command.split()
        for word in words:
            word = word.split("=", 1)[1] if word.startswith("-") and "=" in word else word
            if word.startswith("/") and os.path.isfile(word):
                paths.add(word)
    return paths


def configured_paths(build):
    """(file, scope) CMake read or found to configure: the config files of the packages it
    found and the tools it looked for, which a configure for the program alone needs too (but
    for GoogleTest and the compiler cache); and the tools the moc steps run (their commands name
    only CMake). Libraries it found are left to the links, which show whether they are used."""
    found = set()
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            match = re.match(r"^(\w+):(PATH|FILEPATH)=(/.*)$", line.strip())
            if not match:
                continue
            name, kind, value = match.groups()
            if name.startswith("CMAKE_"):
                continue  # the toolchain CMake probed: what it uses shows in the commands
            scope = "test" if name.startswith(("GTest", "GMock", "VELMORA_CCACHE")) else "run"
            if kind == "PATH" and name.endswith("_DIR") and os.path.isdir(value):
                found.update((config, scope)
                             for config in glob.glob(os.path.join(value, "*[Cc]onfig.cmake")))
            elif kind == "FILEPATH" and os.path.isfile(value) and os.access(value, os.X_OK):
                found.add((value, scope))
    for info in glob.glob(os.path.join(build, "**", "AutogenInfo.json"), recursive=True):
        with open(info, encoding="utf-8") as text:
            for key, value in json.load(text).items():
                if key.endswith("_EXECUTABLE") and isinstance(value, str) and value:
                    found.add((value, "run"))
    return found


def cached_path(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.strip().partition("=")[2]
    return None


def main():
    ninja, build, source, lists, program = sys.argv[1:6]
    build, source = os.path.realpath(build), os.path.realpath(source)
    run_list = read_list(os.path.join(lists, "run.txt"))
    test_list = read_list(os.path.join(lists, "test.txt"))

    packages = installed_packages()
    base = {name for name, fields in packages.items() if fields["base"]} | FRESH_MACHINE_EXTRAS
    for name in sorted((run_list | test_list) - packages.keys()):
        print(f"note: {name} is listed but not installed here")
    allowed = {
        "run": closure(base | run_list, packages),
        "test": closure(base | run_list | test_list, packages),
    }
    owners = file_owners()

    # (file, who used it, scope): the program's own inputs are checked against run.txt alone.
    if program == "-":
        program_path, program_name, program_inputs = None, None, set()
    else:
        program_path = os.path.relpath(os.path.realpath(program), build)
        program_name = os.path.basename(program)
        program_inputs = set(run([ninja, "-C", build, "-t", "inputs", program_path]).split())
    uses = []
    for target, files in header_dependencies(ninja, build).items():
        scope = "run" if target in program_inputs else "test"
        uses.extend((path, target, scope) for path in files)
    for target, files in link_dependencies(build).items():
        scope = "run" if target == program_name else "test"
        uses.extend((path, f"the link of {target}", scope) for path in files)
    program_commands = command_paths(ninja, build, [program_path]) if program_path else set()
    # The compiler cache only saves time: the program builds without it.
    program_commands.discard(cached_path(build, "VELMORA_CCACHE_PROGRAM"))
    uses.extend((path, f"the commands that build {program_name}", "run") for path in program_commands)
    uses.extend((path, "the build's commands", "test")
                for path in command_paths(ninja, build) - program_commands)
    uses.extend((path, "CMake's configuration", scope if program_path else "test")
                for path, scope in configured_paths(build))

    missing = {}  # (package, scope) -> [(file, user)]
    hand_installed = {}
    checked = set()
    for path, user, scope in uses:
        if not path.startswith("/"):
            path = os.path.join(build, path)
        path = os.path.normpath(path)
        if path.startswith((build + "/", source + "/")) or (path, scope) in checked:
            continue
        checked.add((path, scope))
        found = owners_of(path, owners)
        if not found:
            if not path.startswith(UNPACKAGED_ALLOWED):
                hand_installed.setdefault(path, user)
            continue
        if found & allowed[scope]:
            continue
        for name in sorted(found):
            missing.setdefault((name, scope), []).append((path, user))

    # A package missing for the program is reported for run.txt only, and one that another
    # missing package would bring along (a library under a -dev package) not at all.
    for name, scope in list(missing):
        if scope == "test" and (name, "run") in missing:
            del missing[(name, scope)]
    reported = {
        key: files for key, files in missing.items()
        if key[0] not in closure({other for other, _ in missing} - {key[0]}, packages)
    } or missing  # packages that all bring each other: name them all
    for (name, scope), files in sorted(reported.items()):
        path, user = files[0]
        more = f" and {len(files) - 1} more files" if len(files) > 1 else ""
        print(f"FAIL: {name} is not installed by scripts/install-deps.sh, yet the build used "
              f"{path} (in {user}){more}: add it, or a package that brings it, to "
              f"scripts/packages/{scope}.txt")
    for path, user in sorted(hand_installed.items()):
        print(f"FAIL: {path} (in {user}) belongs to no Debian package: a hand install that a "
              "fresh machine does not have")
    if missing or hand_installed:
        return 1
    used_packages = {name for path, scope in checked for name in owners_of(path, owners)}
    print(f"{len({path for path, _ in checked})} files of {len(used_packages)} packages used by "
          f"the build, every one installed by the scripts or on a fresh machine")
    return 0


if __name__ == "__main__":
    sys.exit(main())
