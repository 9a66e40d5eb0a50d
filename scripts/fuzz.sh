#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build/fuzz and runs one of them for SECONDS seconds, from seeds of our own and every finding
# kept in tests/data/fuzz. Ends with the run's executions, time and coverage. Exits non-zero when
# the target found anything: the input that did it is then in build/fuzz-findings/TARGET/, and
# belongs in tests/data/fuzz/TARGET/ once the fault is fixed.
# Usage: scripts/fuzz.sh TARGET SECONDS   (TARGET: description, zip, package or picture)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
targets=(description zip package picture)
if (($# != 2)) || [[ ! " ${targets[*]} " =~ " $1 " ]] || [[ ! $2 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/fuzz.sh TARGET SECONDS   (TARGET: ${targets[*]})" >&2
    exit 2
fi
target="$1"
seconds="$2"

"$root/scripts/install-deps.sh"
build="$root/build/fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "fuzz-$target" make-fuzz-seeds

seeds="$root/build/fuzz-seeds"
corpus="$root/build/fuzz-corpus/$target"
findings="$root/build/fuzz-findings/$target"
log="$root/build/fuzz-logs/$target.log"
"$root/fuzz/make-seeds.sh" "$build/fuzz/make-fuzz-seeds" "$seeds"
mkdir -p "$corpus" "$findings" "$(dirname "$log")"

# Every input is written to files and unpacked: in memory that goes about twice as fast.
scratch_root="${TMPDIR:-/tmp}"
if [[ -d /dev/shm && -w /dev/shm ]]; then
    scratch_root=/dev/shm
fi
scratch="$(mktemp -d "$scratch_root/velmora-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

echo "fuzz-$target: running for $seconds s (full log: $log)"
status=0
# A single input may take 20 s and 2 GB at most: more is a finding (a hang or a picture bomb).
# Qt's decoders would warn about nearly every input.
TMPDIR="$scratch" QT_LOGGING_RULES='qt.gui.imageio*=false' ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$seeds/$target" \
    >"$log" 2>&1 || status=$?

if ((status != 0)); then
    tail -n 80 "$log"
    echo "fuzz-$target: FINDING (exit code $status); inputs kept in $findings" >&2
    exit 1
fi
# libFuzzer's last status line holds the coverage (cov: edges, ft: features), its final stats
# the executions and the time.
grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -n 1
grep -E '^Done [0-9]+ runs in|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
    "$log"
