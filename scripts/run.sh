#!/usr/bin/env bash
# Builds the program if needed and runs it with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build/release"
"$root/scripts/install-deps.sh" >&2
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target velmora-character-wizard >/dev/null
exec "$build_dir/app/velmora-character-wizard" "$@"
