#!/usr/bin/env bash
# Builds the window-stall benchmark optimised and runs it headless. Arguments go to the
# benchmark; a quick run: bench/run-stall.sh --poses 4 --width 1000 --height 750 --repeat 1
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build/bench"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
    >/dev/null
cmake --build "$build_dir" --target gui-stall-benchmark >/dev/null
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" exec "$build_dir/bench/gui-stall-benchmark" "$@"
