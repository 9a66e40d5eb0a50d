#!/usr/bin/env bash
# Installs what is missing, builds the memory benchmark optimised, and runs it. Arguments go to
# the benchmark; bench/run-memory.sh --poses 3 --workers 1,2
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build/bench"
"$root/scripts/install-deps.sh" bench
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
    >/dev/null
cmake --build "$build_dir" --target memory-benchmark >/dev/null
exec "$build_dir/bench/memory-benchmark" "$@"
