#!/usr/bin/env bash
# Makes the .deb from a build and checks it without changing the machine: lintian finds
# nothing, apt can resolve every dependency, and the program unpacked from it runs and builds the
# example character headless.
# Usage: check-deb.sh CPACK BUILD_DIR SOURCE_DIR SANITIZED
set -euo pipefail
cpack="$1"
build="$2"
source_dir="$3"
sanitized="$4"

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A sanitized program would need the sanitizer runtime installed: not something to ship.
[[ $sanitized == ON ]] && skip "the .deb is made and checked from the plain build only"
for tool in dpkg-deb apt-get; do
    command -v "$tool" >/dev/null || skip "$tool is missing: this is not a Debian system"
done
command -v lintian >/dev/null || fail "lintian is missing: scripts/install-deps.sh test installs it"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
debs=("$work/out"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb: $(ls "$work/out")"
deb="${debs[0]}"
version="$(dpkg-deb -f "$deb" Version)"
echo "made $(basename "$deb"), depending on: $(dpkg-deb -f "$deb" Depends)"

# The dependencies were worked out from the binary, not left empty.
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libqt6widgets6 libfreeimage3 libminizip1; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

# The control file as a package archive shows it: a plain-text description in lines lintian
# takes, and the homepage.
description="$(dpkg-deb -f "$deb" Description)"
[[ $description != *"&"*";"* ]] || fail "the description holds XML escapes: $description"
long="$(awk 'length > 80' <<<"$description")"
[[ -z $long ]] || fail "description lines longer than 80 characters: $long"
homepage="$(dpkg-deb -f "$deb" Homepage)"
[[ $homepage == https://* ]] || fail "no Homepage field: '$homepage'"

# Not a single finding, the informational ones included: among them the hardening Debian builds
# its packages with (relro, bindnow, fortified calls) and the control file's text.
lintian -I --fail-on error,warning,info --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian -I finds: $(grep -v 'root privileges' "$work/lintian.log")"

# A simulation does not lock or change anything, so it is safe anywhere.
apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 ||
    fail "apt cannot resolve the dependencies: $(cat "$work/apt.log")"
grep -q "^Inst velmora-character-wizard " "$work/apt.log" ||
    fail "apt would not install the package: $(cat "$work/apt.log")"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/velmora-character-wizard \
            usr/share/man/man1/velmora-character-wizard.1.gz \
            usr/share/applications/org.velmora.CharacterWizard.desktop \
            usr/share/metainfo/org.velmora.CharacterWizard.metainfo.xml \
            usr/share/mime/packages/org.velmora.CharacterWizard.xml \
            usr/share/icons/hicolor/48x48/apps/velmora-character-wizard.png \
            usr/share/icons/hicolor/scalable/apps/velmora-character-wizard.svg \
            usr/share/doc/velmora-character-wizard/copyright; do
    [[ -f "$root/$file" ]] || fail "the package does not hold /$file"
done

metainfo="$root/usr/share/metainfo/org.velmora.CharacterWizard.metainfo.xml"
[[ "$(xmllint --xpath "string(/component/url[@type='homepage'])" "$metainfo")" == "$homepage" ]] ||
    fail "the metainfo's homepage is not the package's $homepage"

program="$root/usr/bin/velmora-character-wizard"
[[ "$("$program" --version)" == "velmora-character-wizard $version" ]] ||
    fail "--version says '$("$program" --version)', the package is $version"
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$program" "$source_dir/examples/zoe/zoe.txt" zoe.vmcharacter </dev/null) ||
    fail "the installed program did not build the example"
entries="$(python3 -c 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))' \
    "$work/zoe.vmcharacter")"
[[ $entries == 7 ]] || fail "the example package holds $entries entries, not 7"
echo "$(basename "$deb") is clean, installable, and its program works"
