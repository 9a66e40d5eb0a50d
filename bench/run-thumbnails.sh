#!/usr/bin/env bash
# Installs what is missing (djpeg is the yardstick), builds the thumbnail benchmark optimised,
# and runs it headless. Arguments go to the benchmark; a quick run:
# bench/run-thumbnails.sh --poses 10 --width 2000 --height 1500 --repeat 1
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build/bench"
"$root/scripts/install-deps.sh" bench
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
    >/dev/null
cmake --build "$build_dir" --target thumbnail-benchmark >/dev/null
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" exec "$build_dir/bench/thumbnail-benchmark" "$@"
