#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what a Linux desktop needs to find there: the
# program, its launcher, its icon in the hicolor theme and the package file type.
# Usage: check-install.sh CMAKE BUILD_DIR
set -euo pipefail
cmake="$1"
build="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

share="$prefix/share"
desktop=("$share"/applications/*.desktop)
[[ ${#desktop[@]} -eq 1 && -f ${desktop[0]} ]] || fail "expected one launcher in $share/applications"
desktop="${desktop[0]}"
mime=("$share"/mime/packages/*.xml)
[[ ${#mime[@]} -eq 1 && -f ${mime[0]} ]] || fail "expected one type definition in $share/mime/packages"
mime="${mime[0]}"

# The launcher: valid, and every name in it leads to something installed.
report="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $report"
[[ -z $report ]] || fail "desktop-file-validate complains: $report"
key() { sed -n "s/^$1=//p" "$desktop"; }
[[ "$(key Name)" == "Velmora Character Wizard" ]] || fail "launcher name: $(key Name)"
read -r program argument <<<"$(key Exec)"
[[ -x "$prefix/bin/$program" ]] || fail "launcher runs $program, which is not installed in bin"
[[ $argument == "%f" ]] || fail "launcher must pass one package path (%f), passes '$argument'"
[[ "$(key Categories)" == *"Graphics;"* ]] || fail "launcher categories: $(key Categories)"

type="$(key MimeType)"
type="${type%;}"
icon="$(key Icon)"
png_size() { # width x height from the PNG header
    local b
    read -r -a b <<<"$(od -An -tu1 -j16 -N8 "$1")"
    echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}
for size in 16 24 32 48 64 128 256; do
    for file in "$share/icons/hicolor/${size}x${size}/apps/$icon.png" \
                "$share/icons/hicolor/${size}x${size}/mimetypes/${type/\//-}.png"; do
        [[ -f $file ]] || fail "missing icon $file"
        [[ "$(png_size "$file")" == "${size}x${size}" ]] || fail "$file is $(png_size "$file")"
    done
done

# The scalable icon, in both places, is an SVG drawing of its own square size.
for file in "$share/icons/hicolor/scalable/apps/$icon.svg" \
            "$share/icons/hicolor/scalable/mimetypes/${type/\//-}.svg"; do
    [[ -f $file ]] || fail "missing icon $file"
    xmllint --noout "$file" || fail "$file is not well-formed"
    svg="string(/*[local-name()='svg']"
    [[ "$(xmllint --xpath "$svg/@viewBox)" "$file")" == "0 0 256 256" ]] ||
        fail "$file is not drawn on the 256 square of the PNG icons"
done

# German names beside the English ones, as the program itself speaks German.
for field in Name GenericName Comment Keywords; do
    [[ -n "$(key "$field\[de\]")" ]] || fail "the launcher has no German $field"
done

# The package file type: well-formed, naming what the launcher opens, and accepted by the tool
# that builds the desktop's type database.
xmllint --noout "$mime" || fail "$mime is not well-formed"
xpath() { xmllint --xpath "$1" "$mime"; }
ns="*[local-name()='mime-type']"
[[ "$(xpath "string(/*[local-name()='mime-info']/$ns/@type)")" == "$type" ]] ||
    fail "the launcher opens '$type', which the type definition does not define"
[[ "$(xpath "string(//$ns/*[local-name()='glob']/@pattern)")" == "*.vmcharacter" ]] ||
    fail "type has no *.vmcharacter glob"
[[ "$(xpath "string(//$ns/*[local-name()='sub-class-of']/@type)")" == "application/zip" ]] ||
    fail "type is not a kind of zip archive"
[[ -n "$(xpath "string(//$ns/*[local-name()='comment'])")" ]] || fail "type has no comment"
[[ -n "$(xpath "string(//$ns/*[local-name()='comment'][@xml:lang='de'])")" ]] ||
    fail "type has no German comment"

report="$(XDG_DATA_DIRS="$share" PKGSYSTEM_ENABLE_FSYNC=0 update-mime-database "$share/mime" 2>&1)" ||
    fail "update-mime-database: $report"
[[ -z $report ]] || fail "update-mime-database complains: $report"
grep -qx "[0-9]*:$type:\*\.vmcharacter" "$share/mime/globs2" || fail "no glob in the built database"
grep -qx "$type application/zip" "$share/mime/subclasses" || fail "no zip parent in the built database"
echo "installed and checked under $prefix"
