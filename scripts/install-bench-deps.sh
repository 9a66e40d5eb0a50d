#!/usr/bin/env bash
# Installs what the benchmarks measure against, besides the build's own packages: ImageMagick's
# convert, libvips' vipsthumbnail, djpeg and Info-ZIP (through scripts/install-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exec "$root/scripts/install-deps.sh" imagemagick libvips-tools libjpeg-turbo-progs "$@"
