#!/usr/bin/env bash
# The AppStream metainfo: valid without the network, even to the pedantic validator, and naming
# what is really installed: the launcher, the package file type and the program's own version;
# and what a software centre shows: the developer, the homepage, the release's notes and the
# screenshots, each one a file committed in the screenshots folder.
# Usage: check-metainfo.sh METAINFO DESKTOP_FILE PROGRAM SCREENSHOTS_DIR
set -euo pipefail
metainfo="$1"
desktop="$2"
program="$3"
screenshots="$4"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

report="$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)" ||
    fail "appstreamcli validate rejects $metainfo: $report"
# The one pedantic note kept: the ID is the launcher's, reverse DNS with the program's name as
# the desktop names it; renaming it would lose the launchers and file associations users set.
findings="$(grep -E '^[EWIP]: ' <<<"$report" |
    grep -v "^P: $(basename "$metainfo" .metainfo.xml):[0-9]*: cid-contains-uppercase-letter " || true)"
[[ -z $findings ]] || fail "appstreamcli validate --pedantic finds: $findings"

xpath() { xmllint --xpath "string($1)" "$metainfo"; }
key() { sed -n "s/^$1=//p" "$desktop"; }
[[ "$(xpath /component/launchable)" == "$(basename "$desktop")" ]] ||
    fail "launchable '$(xpath /component/launchable)' is not $(basename "$desktop")"
[[ "$(xpath /component/id)" == "$(basename "$desktop" .desktop)" ]] || fail "id differs from the launcher's"
[[ "$(xpath /component/name)" == "$(key Name)" ]] || fail "name differs from the launcher's"
type="$(key MimeType)"
[[ "$(xpath /component/provides/mediatype)" == "${type%;}" ]] ||
    fail "provides '$(xpath /component/provides/mediatype)', the launcher opens '${type%;}'"
[[ -n "$(xpath '/component/content_rating/@type')" ]] || fail "no content rating"
[[ -n "$(xpath /component/developer_name)" ]] || fail "no developer"
homepage="$(xpath "/component/url[@type='homepage']")"
[[ $homepage == https://* ]] || fail "no homepage: '$homepage'"
[[ -n "$(xpath '/component/releases/release[1]/description')" ]] || fail "the release has no notes"
count="$(xpath 'count(/component/screenshots/screenshot)')"
((count >= 2)) || fail "only $count screenshots"
[[ "$(xpath "count(/component/screenshots/screenshot[@type='default'])")" == 1 ]] ||
    fail "no single default screenshot"
for ((i = 1; i <= count; i++)); do
    shot="/component/screenshots/screenshot[$i]"
    image="$(xpath "$shot/image")"
    [[ $image == "$homepage/screenshots/"* ]] || fail "screenshot $image is not on the homepage"
    [[ -f "$screenshots/$(basename "$image")" ]] || fail "no $(basename "$image") in $screenshots"
    [[ -n "$(xpath "$shot/caption")" ]] || fail "screenshot $image has no caption"
done
read -r _ version <<<"$("$program" --version)"
[[ "$(xpath '/component/releases/release[1]/@version')" == "$version" ]] ||
    fail "latest release '$(xpath '/component/releases/release[1]/@version')', the program is $version"
echo "metainfo valid and consistent with version $version"
