#!/usr/bin/env bash
# The AppStream metainfo: valid without the network, and naming what is really installed: the
# launcher, the package file type and the program's own version.
# Usage: check-metainfo.sh METAINFO DESKTOP_FILE PROGRAM
set -euo pipefail
metainfo="$1"
desktop="$2"
program="$3"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate rejects $metainfo"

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
read -r _ version <<<"$("$program" --version)"
[[ "$(xpath '/component/releases/release[1]/@version')" == "$version" ]] ||
    fail "latest release '$(xpath '/component/releases/release[1]/@version')', the program is $version"
echo "metainfo valid and consistent with version $version"
