#!/usr/bin/env bash
# Fills SEEDS_FOLDER with one folder of seed inputs per fuzz target: small inputs of our own
# made by the make-fuzz-seeds program, the example character's description, the sample pictures
# of tests/data/formats, and every finding kept in tests/data/fuzz, so each run starts from
# whatever once broke.
# Usage: fuzz/make-seeds.sh MAKE_FUZZ_SEEDS_PROGRAM SEEDS_FOLDER
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$1"
seeds="$2"

rm -rf "$seeds"
mkdir -p "$seeds"
"$program" "$seeds"
cp "$root/examples/zoe/zoe.txt" "$seeds/description/"
# The decoders of the formats the codec does not write start from the tests' samples.
formats="$root/tests/data/formats"
mkdir -p "$seeds/heif" "$seeds/webp" "$seeds/tiff"
cp "$formats"/*.heic "$formats"/*.avif "$seeds/heif/"
cp "$formats"/*.webp "$seeds/webp/"
cp "$formats"/*.tif "$seeds/tiff/"
for kept in "$root"/tests/data/fuzz/*/; do
    target="$(basename "$kept")"
    mkdir -p "$seeds/$target"
    cp "$kept"* "$seeds/$target/"
done
