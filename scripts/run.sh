#!/usr/bin/env bash
# Builds the program if needed and runs it with the given arguments. The build says nothing when
# it succeeds, so the terminal shows only the program; when it fails, its output is the point.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build/release"
"$root/scripts/install-deps.sh" >&2
log="$(mktemp)"
if ! { cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$build_dir" --target velmora-character-wizard; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "run.sh: the build failed, so the program was not run" >&2
    exit 1
fi
rm -f "$log"
exec "$build_dir/app/velmora-character-wizard" "$@"
