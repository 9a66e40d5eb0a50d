#!/usr/bin/env bash
# Builds the program if needed and runs it with the given arguments. While it installs or builds
# it says so on standard error (on a terminal with the build's progress); when there is nothing to
# build it says nothing, so only the program's own output follows. When the build fails, the
# build's output is the point.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build/release"
# shellcheck source=scripts/tree-owner.sh
source "$root/scripts/tree-owner.sh"
check_tree_owner "$build_dir"
"$root/scripts/install-deps.sh"

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
failed() {
    cat "$log" >&2
    echo "run.sh: the build failed, so the program was not run" >&2
    exit 1
}

announced=""
if [[ ! -f $build_dir/build.ninja ]]; then
    echo "building (the first build takes a few minutes)…" >&2
    announced=yes
    # The tests are left out of a tree made here; scripts/test.sh turns them on.
    (cd "$root" && cmake --preset release -DVELMORA_BUILD_TESTS=OFF) >"$log" 2>&1 || failed
fi

# Reads Ninja's "[n/N] ..." lines: says "building…" at the first real step (the check of the
# source folders that Ninja makes every time is none), and on a terminal counts the steps on one
# line, cleared at the end.
progress() {
    local shown=""
    while IFS= read -r line; do
        [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\ (.*)$ ]] || continue
        [[ ${BASH_REMATCH[3]} == "Re-checking globbed directories..." ]] && continue
        if [[ -z $announced ]]; then
            echo "building…" >&2
            announced=yes
        fi
        if [[ -t 2 ]]; then
            printf '\r  step %s of %s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >&2
            shown=yes
        fi
    done
    [[ -z $shown ]] || printf '\r\033[K' >&2
}
set +e
cmake --build "$build_dir" -j "$(nproc)" --target velmora-character-wizard 2>&1 | tee -a "$log" |
    progress
status="${PIPESTATUS[0]}"
set -e
((status == 0)) || failed
rm -f "$log"
trap - EXIT
give_trees_back
# The program names itself in its advice as it was started: as this script.
exec -a "$0" "$build_dir/commands/velmora-character-wizard" "$@"
