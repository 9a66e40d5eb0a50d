#!/usr/bin/env bash
# Builds and runs every test twice: an optimised build, then a build under AddressSanitizer and
# UndefinedBehaviorSanitizer that stops at the first memory or undefined-behaviour fault. Then
# builds the fuzz targets and runs each for a minute; anything one of them finds fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The benchmarks and picture generators are not part of the default build; building them here
# keeps them from rotting unnoticed.
cmake --build "$root/build/release" --target package-benchmark thumbnail-benchmark \
    make-example-pictures make-resource-pictures
ctest --test-dir "$root/build/release" --output-on-failure -j2

"$root/scripts/build.sh" "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$root/build/sanitize" --output-on-failure -j2

fuzz_targets=(description zip package picture)
for target in "${fuzz_targets[@]}"; do
    "$root/scripts/fuzz.sh" "$target" 60
done
echo "fuzz: ${#fuzz_targets[@]} passed, 0 failed"
