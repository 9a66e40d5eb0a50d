#!/usr/bin/env bash
# scripts/run.sh on a stand-in project: it says what it builds, says nothing when there is nothing
# to build, and shows the build's own errors when it fails. The stand-in keeps this fast and
# leaves the real build tree alone.
# Usage: check-run-script.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$work/scripts"
cp "$source_dir/scripts/run.sh" "$source_dir/CMakePresets.json" "$work/"
mv "$work/run.sh" "$work/scripts/"
cp "$source_dir/scripts/tree-owner.sh" "$work/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$work/scripts/install-deps.sh"
chmod +x "$work/scripts/install-deps.sh"
printf '#!/bin/sh\necho "ran with: $*"\nexit 3\n' >"$work/program.sh"
# The stand-in's build step: it breaks when told to, else it copies the program into place.
cat >"$work/build-step.sh" <<'STEP'
#!/bin/sh
if [ -e "$1/break-build" ]; then
    echo 'main.cpp:7: error: the build broke here' >&2
    exit 1
fi
cp "$1/program.sh" "$2"
STEP
chmod +x "$work/program.sh" "$work/build-step.sh"
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(StandIn NONE)
if(EXISTS "${CMAKE_SOURCE_DIR}/break-configure")
    message(FATAL_ERROR "the configuration broke here")
endif()
# As in the real project: Ninja checks the globbed folders on every build, work or none.
file(GLOB scripts CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/*.sh")
set(program "${CMAKE_BINARY_DIR}/commands/velmora-character-wizard")
add_custom_command(OUTPUT "${program}"
    COMMAND "${CMAKE_SOURCE_DIR}/build-step.sh" "${CMAKE_SOURCE_DIR}" "${program}"
    DEPENDS "${CMAKE_SOURCE_DIR}/program.sh")
add_custom_target(velmora-character-wizard DEPENDS "${program}")
CMAKE

run() { # exit code, standard output and standard error of run.sh, each in its own file
    set +e
    "$work/scripts/run.sh" "$@" >"$work/out" 2>"$work/err" </dev/null
    echo $? >"$work/code"
    set -e
}
expect_ran() {
    [[ "$(cat "$work/code")" == 3 ]] || fail "the program's exit code did not come through: $(cat "$work/code")"
    [[ "$(cat "$work/out")" == "ran with: first second word" ]] || fail "output: $(cat "$work/out")"
}

run first 'second word'
expect_ran
[[ "$(cat "$work/err")" == "building (the first build takes a few minutes)…" ]] ||
    fail "the first build does not say what it does, or says more: $(cat "$work/err")"

run first 'second word'
expect_ran
[[ ! -s "$work/err" ]] || fail "a run with nothing to build is not quiet: $(cat "$work/err")"

touch "$work/program.sh"
run first 'second word'
expect_ran
[[ "$(cat "$work/err")" == "building…" ]] || fail "a rebuild does not say so: $(cat "$work/err")"

touch "$work/break-build" "$work/program.sh"
run
[[ "$(cat "$work/code")" != 0 ]] || fail "a failed build reported success"
grep -q "main.cpp:7: error: the build broke here" "$work/err" || fail "build errors hidden: $(cat "$work/err")"
[[ ! -s "$work/out" ]] || fail "the program ran after a failed build: $(cat "$work/out")"

rm -rf "$work/break-build" "$work/build"
touch "$work/break-configure"
run
[[ "$(cat "$work/code")" != 0 ]] || fail "a failed configuration reported success"
grep -q "the configuration broke here" "$work/err" || fail "configure errors hidden: $(cat "$work/err")"
[[ ! -s "$work/out" ]] || fail "the program ran after a failed configuration: $(cat "$work/out")"

# A tree holding another user's files (left by a run as root) stops the run with how to mend it,
# before the build fails half-way; the files are those of this test, seen by a user it is not.
mkdir -p "$work/owned/sub" && touch "$work/owned/sub/build.ninja"
owner_message="$(
    id() { [[ ${1-} == -u ]] && echo 54321 || echo alice; }
    # shellcheck source=scripts/tree-owner.sh
    source "$source_dir/scripts/tree-owner.sh"
    check_tree_owner "$work/owned" 2>&1
)" && fail "a tree of another user's files was taken for the user's own"
[[ $owner_message == *"sudo chown -R alice: $work/owned"* ]] ||
    fail "no way to mend the tree is given: $owner_message"
(
    id() { [[ ${1-} == -u ]] && echo "$(command id -u)" || command id "$@"; }
    source "$source_dir/scripts/tree-owner.sh"
    check_tree_owner "$work/owned"
) || fail "the user's own tree was refused"

echo "run.sh says what it builds, is quiet with nothing to build, shows the build's errors, and" \
    "stops with the mend on a tree of another user's files"
