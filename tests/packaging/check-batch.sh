#!/usr/bin/env bash
# Runs the README's batch recipe, exactly as written there, on copies of the example character
# and one broken description: every good description gives its package, and the failure is
# named and reflected in the exit code.
# Usage: check-batch.sh README PROGRAM EXAMPLES_DIR
set -euo pipefail
readme="$1"
program="$2"
examples="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The first shell block after the marker line.
recipe="$(awk '/<!-- The batch_build test runs the next block. -->/ { found = 1; next }
               found && /^ *```sh/ { inside = 1; next }
               inside && /^ *```/ { exit }
               inside { print }' "$readme")"
[[ -n $recipe ]] || fail "no batch recipe found in $readme"

mkdir "$work/characters"
names=(zoe ann bob cy)
for name in "${names[@]}"; do
    cp -r "$examples/zoe" "$work/characters/$name"
    [[ $name == zoe ]] || mv "$work/characters/$name/zoe.txt" "$work/characters/$name/$name.txt"
done
mkdir "$work/characters/broken"
echo "not a description" >"$work/characters/broken/broken.txt"

set +e
(cd "$work" && PATH="$(dirname "$program"):$PATH" bash -c "$recipe") >"$work/out" 2>"$work/err"
code=$?
set -e
[[ $code == 123 ]] || fail "one failed build should make xargs exit with 123, not $code: $(cat "$work/err")"
grep -q "characters/broken/broken.txt" "$work/err" || fail "the failure is not named: $(cat "$work/err")"
[[ ! -e "$work/characters/broken/broken.vmcharacter" ]] || fail "a package from a broken description"

expected=$'avatar.jpg\nwaving.png\njumping.gif\nthinking.jpg\nétonnée.png\nsleeping.png\ndescription.txt'
for name in "${names[@]}"; do
    package="$work/characters/$name/$name.vmcharacter"
    [[ -f $package ]] || fail "no package for $name"
    entries="$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$package")"
    [[ $entries == "$expected" ]] || fail "$name's package holds: $entries"
done

# Once every description is good, the recipe succeeds.
rm -r "$work/characters/broken" "$work/characters"/*/*.vmcharacter
(cd "$work" && PATH="$(dirname "$program"):$PATH" bash -c "$recipe") ||
    fail "the recipe failed on good descriptions"
echo "the batch recipe built ${#names[@]} packages and reported the broken description"
