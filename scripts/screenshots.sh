#!/usr/bin/env bash
# Takes the screenshots the AppStream metainfo shows, on a virtual screen (Xvfb): the wizard with
# the example character Zoë opened from her package, on the pages a software centre should show.
# Writes packaging/screenshots/PAGE.png, cut to the window; commit them with the program's look.
# The user's settings and desktop are never touched: the program runs with a home of its own.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default build/release, built if needed)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
out="$root/packaging/screenshots"
"$root/scripts/install-deps.sh" xvfb xdotool imagemagick
[[ -f $build/build.ninja ]] || (cd "$root" && cmake --preset release -DVELMORA_BUILD_TESTS=OFF) >/dev/null
cmake --build "$build" --target velmora-character-wizard >/dev/null
program="$build/commands/velmora-character-wizard"

work="$(mktemp -d)"
pids=()
cleanup() {
    # The program before the screen it shows on.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A screen of a laptop's size, the first free display number from 90 on.
display=90
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do ((display++)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { cat "$work/xvfb.log" >&2; exit 1; }

mkdir -p "$work/home" "$out"
"$program" "$root/examples/zoe/zoe.txt" "$work/zoe.vmcharacter" </dev/null
(cd "$work" && env -u WAYLAND_DISPLAY HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=en QT_QPA_PLATFORM=xcb "$program" zoe.vmcharacter) &
pids+=($!)
window="$(xdotool search --sync --onlyvisible --name 'Velmora Character Wizard' | head -n 1)"

# Waits for the page (and its thumbnails) to settle, then cuts the window out of the screen.
shoot() {
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # -strip: no time stamps in the file, so a new shot of the same look is the same file.
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$out/$1.png"
    echo "wrote $out/$1.png (${WIDTH}x${HEIGHT})"
}
next() {
    xdotool windowfocus --sync "$window" key alt+n
}

shoot details
next
shoot poses
next
shoot quality
