#!/usr/bin/env bash
# Makes the sample pictures of tests/characters/pictures/decoders/PictureDecodersTests.cpp with Debian's encoders,
# from two small PNG pictures drawn here: quadrants.png (four colours, wider than high, so that
# any turn or mirror shows) and alpha.png (the same with transparency growing to the right).
# The samples are committed; run this again only to change them.
# Usage: tests/data/formats/make-samples.sh
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# red, green / blue, white; 32 x 24
convert -size 16x12 xc:'#e01010' -size 16x12 xc:'#10c010' +append "$work/top.png"
convert -size 16x12 xc:'#1010e0' -size 16x12 xc:'#f0f0f0' +append "$work/bottom.png"
convert "$work/top.png" "$work/bottom.png" -append -define png:color-type=2 quadrants.png
convert quadrants.png \( -size 24x32 gradient:white-black -rotate 90 \) -alpha off \
    -compose copy_opacity -composite -define png:color-type=6 alpha.png
convert quadrants.png -negate -define png:color-type=2 negated.png

# An ICC profile of our own (wide primaries, gamma 2.2), made with LittleCMS.
cat >"$work/profile.c" <<'C'
#include <lcms2.h>
#include <stdio.h>
int main(void) {
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.68, 0.32, 1.0}, {0.265, 0.69, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(NULL, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    return cmsSaveProfileToFile(profile, "profile.icc") ? 0 : 1;
}
C
cc "$work/profile.c" -llcms2 -o "$work/profile"
"$work/profile"

# WebP
cwebp -quiet -q 90 quadrants.png -o lossy.webp
cwebp -quiet -lossless -exact alpha.png -o alpha.webp
webpmux -set icc profile.icc lossy.webp -o icc.webp
# Exif data with Orientation 6 (turned a quarter clockwise to be upright), little-endian
printf 'II*\0\10\0\0\0\1\0\22\1\3\0\1\0\0\0\6\0\0\0\0\0\0\0' >"$work/orientation6.exif"
webpmux -set exif "$work/orientation6.exif" lossy.webp -o orientation6.webp
img2webp -lossless quadrants.png -d 100 negated.png -o animated.webp

# TIFF
convert quadrants.png -compress lzw rgb.tif
convert alpha.png -compress zip alpha.tif
convert quadrants.png -depth 16 -compress none deep.tif
cp rgb.tif orientation6.tif
tiffset -s 274 6 orientation6.tif
# The first profile given to a picture without one is assigned, not converted to.
convert quadrants.png -profile profile.icc -compress lzw icc.tif
convert negated.png -compress lzw "$work/negated.tif"
tiffcp rgb.tif "$work/negated.tif" pages.tif

# HEIF and AVIF
heif-enc -q 90 -o rgb.heic quadrants.png
heif-enc -q 90 -o alpha.heic alpha.png
avifenc --min 8 --max 8 quadrants.png rgb.avif >/dev/null
avifenc --min 8 --max 8 -d 10 quadrants.png deep.avif >/dev/null
avifenc --min 8 --max 8 --irot 1 quadrants.png irot1.avif >/dev/null
avifenc --min 8 --max 8 --imir 1 quadrants.png imir1.avif >/dev/null
# Tiles of a grid are at least 64 pixels a side.
convert quadrants.png -scale 128x128! "$work/large.png"
avifenc --min 8 --max 8 --grid 2x2 "$work/large.png" grid.avif >/dev/null
avifenc --min 8 --max 8 --icc profile.icc quadrants.png icc.avif >/dev/null
avifenc --min 8 --max 8 --cicp 9/14/9 quadrants.png bt2020.avif >/dev/null
