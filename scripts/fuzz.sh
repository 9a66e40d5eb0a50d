#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer: the
# clang tree of CMakePresets.json, build/clang) and runs each target named for SECONDS seconds,
# as many at a time as there are cores, from seeds of our own and every finding kept in
# tests/data/fuzz. Each ends with its run's executions, time and coverage. Exits non-zero when a
# target found anything: the input that did it is then in build/fuzz-findings/TARGET/, and belongs
# in tests/data/fuzz/TARGET/ once the fault is fixed.
# Usage: scripts/fuzz.sh TARGET... SECONDS   (TARGET: description, zip, package, picture, scans,
# heif, webp, tiff or all)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
all=(description zip package picture scans heif webp tiff)
usage() {
    echo "usage: scripts/fuzz.sh TARGET... SECONDS   (TARGET: ${all[*]} or all)" >&2
    exit 2
}
(($# >= 2)) || usage
seconds="${*: -1}"
[[ $seconds =~ ^[1-9][0-9]*$ ]] || usage
targets=()
for target in "${@:1:$#-1}"; do
    if [[ $target == all ]]; then
        targets+=("${all[@]}")
    elif [[ " ${all[*]} " == *" $target "* ]]; then
        targets+=("$target")
    else
        usage
    fi
done
# Named twice, a target would be run twice over one corpus at once.
mapfile -t targets < <(printf '%s\n' "${targets[@]}" | awk '!seen[$0]++')

"$root/scripts/install-deps.sh" test
build="$root/build/clang"
if [[ ! -f $build/build.ninja ]]; then
    (cd "$root" && cmake --preset clang >/dev/null)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz-}" make-fuzz-seeds

seeds="$root/build/fuzz-seeds"
"$root/fuzz/make-seeds.sh" "$build/fuzz/make-fuzz-seeds" "$seeds"

# Every input is written to files and unpacked: in memory that goes about twice as fast.
scratch_root="${TMPDIR:-/tmp}"
if [[ -d /dev/shm && -w /dev/shm ]]; then
    scratch_root=/dev/shm
fi
scratch="$(mktemp -d "$scratch_root/velmora-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

fuzz() { # runs one target; its summary, or its finding, goes to $scratch/TARGET.out
    local target="$1"
    local corpus="$root/build/fuzz-corpus/$target"
    local findings="$root/build/fuzz-findings/$target"
    local log="$root/build/fuzz-logs/$target.log"
    local work="$scratch/$target"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")" "$work"
    local status=0
    # A single input may take 20 s and 2 GB at most: more is a finding (a hang or a picture
    # bomb). Qt's decoders would warn about nearly every input.
    TMPDIR="$work" QT_LOGGING_RULES='qt.gui.imageio*=false' \
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
    LSAN_OPTIONS="suppressions=$root/fuzz/lsan-suppressions.txt" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$seeds/$target" \
        >"$log" 2>&1 || status=$?
    {
        if ((status != 0)); then
            tail -n 80 "$log"
            echo "fuzz-$target: FINDING (exit code $status); inputs kept in $findings"
        else
            echo "fuzz-$target: ran for $seconds s (full log: $log)"
            # libFuzzer's last status line holds the coverage (cov: edges, ft: features), its
            # final stats the executions and the time.
            grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -n 1
            grep -E '^Done [0-9]+ runs in|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
                "$log"
        fi
    } >"$scratch/$target.out"
    return "$status"
}

jobs="$(nproc)"
echo "fuzzing ${targets[*]} for $seconds s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
    if ((running == jobs)); then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz "$target" &
    running=$((running + 1))
done
wait

failed=()
for target in "${targets[@]}"; do
    cat "$scratch/$target.out"
    grep -q "^fuzz-$target: FINDING" "$scratch/$target.out" && failed+=("$target")
done
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed${failed[*]:+: ${failed[*]}}"
((${#failed[@]} == 0))
