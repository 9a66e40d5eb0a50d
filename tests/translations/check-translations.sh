#!/usr/bin/env bash
# Checks the translations: lupdate finds no text in the sources that a .ts file lacks and keeps
# none the sources dropped (the .ts is exactly what lupdate makes of it), and lrelease finds every
# text translated.
# Usage: check-translations.sh LUPDATE LRELEASE SOURCE_LIST "LUPDATE_OPTIONS" TS_FILE...
set -euo pipefail
lupdate="$1"
lrelease="$2"
source_list="$3"
read -r -a options <<<"$4"
shift 4
(($#)) || { echo "FAIL: no translation to check" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
for ts in "$@"; do
    name="$(basename "$ts")"
    copy="$work/$name"
    cp "$ts" "$copy"
    "$lupdate" "${options[@]}" "@$source_list" -ts "$copy" >"$work/lupdate.log" 2>&1 ||
        { echo "FAIL: lupdate: $(cat "$work/lupdate.log")" >&2; exit 1; }
    if ! diff -u "$ts" "$copy" >"$work/diff"; then
        echo "FAIL: $name is not up to date with the sources; refresh it with" \
            "'cmake --build BUILD_DIR --target update_translations' and translate what is new:" >&2
        cat "$work/diff" >&2
        failed=1
    fi

    "$lrelease" "$ts" -qm "$work/${name%.ts}.qm" >"$work/lrelease.log" 2>&1 ||
        { echo "FAIL: lrelease: $(cat "$work/lrelease.log")" >&2; exit 1; }
    # "Generated 50 translation(s) (50 finished and 0 unfinished)", and a line for texts left
    # untranslated, if any. lrelease counts an empty translation as finished, yet the program
    # would show the English text for it.
    if ! grep -q ' and 0 unfinished)' "$work/lrelease.log" ||
        grep -qi 'untranslated' "$work/lrelease.log"; then
        echo "FAIL: $name has texts without a finished translation:" >&2
        cat "$work/lrelease.log" >&2
        failed=1
    fi
    if grep -nE '<translation[^>]*(/>|></translation>)' "$ts" >"$work/empty"; then
        echo "FAIL: $name has empty translations, at lines:" >&2
        cut -d: -f1 "$work/empty" | paste -sd' ' >&2
        failed=1
    fi
    ((failed)) || echo "$name: complete and up to date"
done
exit "$failed"
