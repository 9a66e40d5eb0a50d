#!/usr/bin/env bash
# Installs what is missing, builds the package benchmark, the save floor and the program
# optimised, and runs the benchmark. Arguments go to the benchmark; a quick run:
# bench/run.sh --poses 4 --width 1000 --height 750
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build/bench"
"$root/scripts/install-deps.sh" bench
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
    >/dev/null
cmake --build "$build_dir" --target package-benchmark save-floor velmora-character-wizard >/dev/null
exec "$build_dir/bench/package-benchmark" --floor "$build_dir/bench/save-floor" \
    --program "$build_dir/commands/velmora-character-wizard" "$@"
