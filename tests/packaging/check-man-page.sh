#!/usr/bin/env bash
# The manual page renders without a groff warning, carries every option the program's --help
# lists, the extra sections, and the program's version.
# Usage: check-man-page.sh PAGE PROGRAM
set -euo pipefail
page="$1"
program="$2"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

warnings="$(mktemp)"
trap 'rm -f "$warnings"' EXIT
rendered="$(MANWIDTH=100 MANPAGER=cat man --warnings -l "$page" 2>"$warnings")" ||
    fail "man -l cannot show $page"
[[ ! -s $warnings ]] || fail "groff warns: $(cat "$warnings")"

for heading in NAME SYNOPSIS DESCRIPTION "DESCRIPTION FILES" EXAMPLES "SEE ALSO"; do
    grep -qx "$heading" <<<"$rendered" || fail "no section $heading"
done
# The text after the list of exit codes is a paragraph of its own, at the margin of the
# description's first one, not glued onto the list's last item.
indent() { { grep -m 1 "$1" <<<"$rendered" || true; } | awk '{ print match($0, /[^ ]/) }'; }
first="$(indent '^ *Create  *and  *edit  *Velmora')"
after="$(indent '^ *velmora-character-wizard  *builds')"
[[ -n $after && $after == "$first" ]] ||
    fail "the text after the exit codes is not a paragraph of its own"
sed -n '/^SEE ALSO$/,$p' <<<"$rendered" | grep -q 'unzip(1).*bsdtar(1)' ||
    fail "SEE ALSO names no page to look into a package with"
sed -n '/^SEE ALSO$/,$p' <<<"$rendered" | grep -q 'https://' || fail "SEE ALSO names no homepage"
grep -q "^ *velmora-character-wizard - create and edit Velmora character packages$" \
    <<<"$rendered" || fail "NAME line missing"
# Each option heads its own item, as help2man made it from --help.
mapfile -t options < <("$program" --help | grep -o -- '^ *\(-h, \)\?--[a-z-]*' | sed 's/^ *//')
((${#options[@]} >= 7)) || fail "found only ${#options[@]} options in --help"
for option in "${options[@]}"; do
    grep -q "^ *$option\( \|$\)" <<<"$rendered" || fail "option '$option' is not in the page"
done
read -r _ version <<<"$("$program" --version)"
tail -n 1 <<<"$rendered" | grep -q "velmora-character-wizard $version" ||
    fail "the footer does not show version $version"
grep -q "^ *\[Character\]$" <<<"$rendered" || fail "the description example lost its section line"
echo "manual page renders cleanly with ${#options[@]} options"
