#!/usr/bin/env bash
# Everything CI checks, in two build trees (CMakePresets.json), warnings as errors in both:
# - build/release, GCC optimised: the program, every test, the benchmarks and picture generators
#   (built so that they do not rot); every test runs, the checks of the .deb, the manual page, the
#   metainfo, the launcher, the translations and the README's recipes among them.
# - build/clang, clang at -O1 under AddressSanitizer and UndefinedBehaviorSanitizer: every test
#   again but those packaging checks, stopping at the first memory or undefined-behaviour fault
#   (the fuzz findings kept in tests/data/fuzz replayed among them); then each fuzz target runs
#   for a minute, as many at a time as there are cores, and anything one finds fails the run.
# Both trees compile through ccache when it is there, so a second run rebuilds little.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"
step() { # a heading with the time since the start, so a slow step shows in CI's log
    printf '\n== [%d:%02d] %s\n' $((SECONDS / 60)) $((SECONDS % 60)) "$*"
}
# ctest with a line for each test that fails (its output in full) and the summary: the thousand
# lines of tests that start and pass would bury them.
run_tests() {
    set +e
    ctest "$@" 2>&1 | grep -vE '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$'
    local status="${PIPESTATUS[0]}"
    set -e
    return "$status"
}
# shellcheck source=scripts/tree-owner.sh
source "$root/scripts/tree-owner.sh"
check_tree_owner build/release
check_tree_owner build/clang
trap give_trees_back EXIT
"$root/scripts/install-deps.sh" test

step "release tree (GCC): building"
cmake --preset release -DVELMORA_BUILD_TESTS=ON >/dev/null
cmake --build build/release -j "$jobs"
cmake --build build/release -j "$jobs" --target package-benchmark thumbnail-benchmark \
    gui-stall-benchmark decoder-benchmark make-example-pictures make-resource-pictures
step "release tree (GCC): testing"
run_tests --preset release -j "$jobs"

step "clang tree (sanitizers, fuzz targets): building"
cmake --preset clang -DVELMORA_BUILD_TESTS=ON >/dev/null
cmake --build build/clang -j "$jobs"
step "clang tree (sanitizers, fuzz targets): testing"
run_tests --preset clang -j "$jobs"

step "fuzzing"
"$root/scripts/fuzz.sh" all 60
step "done: every test passed, no fuzz target found anything"
