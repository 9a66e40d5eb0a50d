#!/usr/bin/env bash
# Installs the Debian 12 packages a task needs. The lists live in scripts/packages/: run.txt is
# what building and running the program needs and is always installed; `test` adds test.txt (the
# tests, the fuzz targets, the .deb checks), `bench` adds bench.txt (what the benchmarks measure
# against). Any other argument is a package of its own.
#
# Does nothing when everything is installed. Otherwise says so on standard error and runs apt-get
# quietly: its output is shown only when it fails. On a terminal one line follows apt's work (the
# package it fetches, unpacks or sets up), cleared at the end.
# Usage: scripts/install-deps.sh [test|bench|PACKAGE]...
set -euo pipefail
lists="$(cd "$(dirname "$0")" && pwd)/packages"

read_list() { # the packages of one list: comments and blank lines left out
    sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$lists/$1.txt"
}

packages=()
mapfile -t -O "${#packages[@]}" packages < <(read_list run)
for argument in "$@"; do
    if [[ $argument == test || $argument == bench ]]; then
        mapfile -t -O "${#packages[@]}" packages < <(read_list "$argument")
    else
        packages+=("$argument")
    fi
done

# One query for all: a package dpkg has never heard of is missing too.
mapfile -t installed < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" \
    2>/dev/null | sed -n 's/^installed //p')
missing=()
for package in "${packages[@]}"; do
    [[ " ${installed[*]} ${missing[*]} " == *" $package "* ]] || missing+=("$package")
done
((${#missing[@]})) || exit 0

as_root=(env DEBIAN_FRONTEND=noninteractive)
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
        echo "install-deps.sh: these packages are missing and sudo is not there to install them;" \
            "as root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    # sudo drops the environment, so the variable goes in through env on its far side.
    as_root=(sudo "${as_root[@]}")
fi

echo "installing build dependencies (${#missing[@]} packages and what they need)…" >&2
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

# apt's lines of work, as one line on the terminal: "Get:12 http://… bookworm/main amd64 zlib1g-dev
# …" shows as "fetching zlib1g-dev", "Unpacking zlib1g-dev (…) …" as "unpacking zlib1g-dev".
follow() {
    local line shown="" width="${COLUMNS:-80}" words
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        [[ -t 2 ]] || continue
        read -ra words <<<"$line"
        case $line in
        Get:*) line="fetching ${words[4]-}" ;;
        Unpacking\ *) line="unpacking ${words[1]-}" ;;
        Setting\ up\ *) line="setting up ${words[2]-}" ;;
        Hit:* | Ign:*) line="reading the package lists" ;;
        *) continue ;;
        esac
        printf '\r\033[K  %s' "${line:0:$((width - 3))}" >&2
        shown=yes
    done
    [[ -z $shown ]] || printf '\r\033[K' >&2
}
set +e
{ "${as_root[@]}" apt-get -q update &&
    "${as_root[@]}" apt-get -q install -y --no-install-recommends "${missing[@]}"; } 2>&1 | follow
status="${PIPESTATUS[0]}"
set -e
if ((status != 0)); then
    cat "$log" >&2
    echo "install-deps.sh: apt-get failed to install: ${missing[*]}" >&2
    exit 1
fi
