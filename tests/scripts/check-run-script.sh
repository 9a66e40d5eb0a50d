#!/usr/bin/env bash
# scripts/run.sh on a stand-in project: quiet when the build works, the build's own errors when
# it does not. The stand-in keeps this fast and leaves the real build tree alone.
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
cp "$source_dir/scripts/run.sh" "$work/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$work/scripts/install-deps.sh"
chmod +x "$work/scripts/install-deps.sh"
printf '#!/bin/sh\necho "ran with: $*"\nexit 3\n' >"$work/program.sh"
chmod +x "$work/program.sh"
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(StandIn NONE)
if(EXISTS "${CMAKE_SOURCE_DIR}/break-configure")
    message(FATAL_ERROR "the configuration broke here")
endif()
if(EXISTS "${CMAKE_SOURCE_DIR}/break-build")
    add_custom_target(velmora-character-wizard
        COMMAND sh -c "echo 'main.cpp:7: error: the build broke here' >&2; exit 1")
else()
    add_custom_target(velmora-character-wizard
        COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_SOURCE_DIR}/program.sh"
                "${CMAKE_BINARY_DIR}/app/velmora-character-wizard")
endif()
CMAKE

run() { # exit code, standard output and standard error of run.sh, each in its own file
    set +e
    "$work/scripts/run.sh" "$@" >"$work/out" 2>"$work/err"
    echo $? >"$work/code"
    set -e
}

run first 'second word'
[[ "$(cat "$work/code")" == 3 ]] || fail "the program's exit code did not come through: $(cat "$work/code")"
[[ "$(cat "$work/out")" == "ran with: first second word" ]] || fail "output: $(cat "$work/out")"
[[ ! -s "$work/err" ]] || fail "a working build is not quiet: $(cat "$work/err")"

touch "$work/break-build"
run
[[ "$(cat "$work/code")" != 0 ]] || fail "a failed build reported success"
grep -q "main.cpp:7: error: the build broke here" "$work/err" || fail "build errors hidden: $(cat "$work/err")"
[[ ! -s "$work/out" ]] || fail "the program ran after a failed build: $(cat "$work/out")"

rm "$work/break-build"
touch "$work/break-configure"
run
[[ "$(cat "$work/code")" != 0 ]] || fail "a failed configuration reported success"
grep -q "the configuration broke here" "$work/err" || fail "configure errors hidden: $(cat "$work/err")"
echo "run.sh is quiet on success and shows the build's errors"
