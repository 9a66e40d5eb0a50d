#!/usr/bin/env bash
# Runs the built program on every hostile picture kept from fuzzing: in build mode with it as
# the avatar, as a pose, and as the mask of a good avatar and of a good pose (plain and
# optimised), and opening a package that holds it with a mask. Each run must end within seconds
# with 0 or 1, never by a signal, a sanitizer report, a time-out or running out of memory.
# Usage: check-hostile-pictures.sh PROGRAM HOSTILE_DIR GOOD_PICTURE SANITIZED
set -euo pipefail
program="$1"
hostile_dir="$2"
good="$3"
sanitized="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Under the sanitizers a report must not pass for the program's own failure (exit code 1), and
# the shadow memory rules out a limit on address space; the resident size is limited instead.
if [[ $sanitized == ON ]]; then
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86:hard_rss_limit_mb=4096"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=86"
    limit=unlimited
else
    limit=$((4 * 1024 * 1024)) # KiB of address space: a picture bomb would need far more
fi

failures=0
run() { # label, program arguments...
    local label="$1" code=0
    shift
    (ulimit -v "$limit" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        timeout -s KILL 60 "$program" "$@") </dev/null >"$work/out" 2>&1 || code=$?
    if ((code != 0 && code != 1)); then
        echo "FAIL: $label: exit code $code" >&2
        tail -n 20 "$work/out" >&2
        failures=$((failures + 1))
    fi
}

count=0
for picture in "$hostile_dir"/*; do
    name="$(basename "$picture")"
    case="$work/case"
    rm -rf "$case"
    mkdir -p "$case/masked"
    cp "$picture" "$case/$name"
    cp "$good" "$case/good.png"
    cp "$good" "$case/masked/good.png"
    cp "$picture" "$case/masked/good.mask"
    printf '[Character]\nName=Eve\nAvatar=%s\n[Poses]\ngood.png=fine\n' "$name" >"$case/avatar.txt"
    printf '[Character]\nName=Eve\nAvatar=good.png\n[Poses]\n%s=hostile\n' "$name" >"$case/pose.txt"
    printf '[Character]\nName=Eve\nAvatar=good.png\n[Poses]\ngood.png=masked\n' \
        >"$case/masked/pose.txt"
    printf '[Character]\nName=Eve\nAvatar=good.png\n' >"$case/masked/avatar.txt"
    for description in avatar.txt pose.txt masked/pose.txt masked/avatar.txt; do
        run "$name as $description" "$case/$description" "$case/plain.vmcharacter"
        rm -f "$case/plain.vmcharacter"
        run "$name as $description, optimised" --optimize "$case/$description" \
            "$case/optimized.vmcharacter"
        rm -f "$case/optimized.vmcharacter"
    done

    mkdir "$case/package"
    cp "$picture" "$case/package/avatar.png"
    cp "$picture" "$case/package/avatar.mask"
    cp "$picture" "$case/package/$name"
    printf '[Character]\r\nName=Eve\r\nAvatar=avatar.png\r\n[Poses]\r\n%s=hostile\r\n' "$name" \
        >"$case/package/description.txt"
    (cd "$case/package" && zip -q -r ../hostile.vmcharacter .)
    run "$name in an opened package" "$case/hostile.vmcharacter"
    count=$((count + 1))
done

((count > 0)) || { echo "FAIL: no hostile picture in $hostile_dir" >&2; exit 1; }
((failures == 0)) || exit 1
echo "$count hostile pictures, every run ended with 0 or 1"
