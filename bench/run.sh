#!/usr/bin/env bash
# Installs what is missing, builds the package benchmark optimised, and runs it. Arguments go to
# the benchmark; a quick run: bench/run.sh --poses 4 --width 1000 --height 750
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build/bench"
"$root/scripts/install-deps.sh" bench
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
    >/dev/null
cmake --build "$build_dir" --target package-benchmark >/dev/null
exec "$build_dir/bench/package-benchmark" "$@"
