#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, plus any package named on the
# command line (the benchmarks name their reference tools); does nothing when all are present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libminizip-dev zlib1g-dev libfreeimage-dev
    libboost-dev libboost-filesystem-dev libboost-nowide-dev
    qt6-base-dev libgtest-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    python3 zip unzip
    desktop-file-utils libxml2-utils shared-mime-info
    help2man man-db appstream lintian
    clang-14 libclang-rt-14-dev
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
