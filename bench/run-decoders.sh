#!/usr/bin/env bash
# Times the program's decoders (decoder-benchmark: gate, decoder, the shared bitmap) on one
# photo-like picture stored as JPEG, HEIC, AVIF, WebP and TIFF, beside the command-line decoders
# of the same libraries writing a raw result (djpeg and dwebp to PPM, heif-convert to Y4M, that
# is without its conversion to RGB; tiffcp uncompressed), best of --repeat each, in one run; prints each time and its ratio
# to the reference. Usage: bench/run-decoders.sh [--size WxH] [--repeat N]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
size=4000x3000
repeat=3
while (($#)); do
    case "$1" in
    --size) size="$2"; shift 2 ;;
    --repeat) repeat="$2"; shift 2 ;;
    *) echo "usage: bench/run-decoders.sh [--size WxH] [--repeat N]" >&2; exit 2 ;;
    esac
done
build_dir="$root/build/bench"
"$root/scripts/install-deps.sh" bench
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
    >/dev/null
cmake --build "$build_dir" --target decoder-benchmark >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Smooth colour with fine detail over it, as a photo has.
convert -size "$size" gradient:'#d08040-#2060a0' \( -size "$size" xc: +noise Random \
    -colorspace gray -blur 0x1 \) -compose overlay -composite "$work/photo.png"
convert "$work/photo.png" -quality 90 "$work/photo.jpg"
heif-enc -q 80 -o "$work/photo.heic" "$work/photo.png" >/dev/null
avifenc -j 1 --min 20 --max 20 "$work/photo.png" "$work/photo.avif" >/dev/null
cwebp -quiet -q 80 "$work/photo.png" -o "$work/photo.webp"
convert "$work/photo.png" -compress lzw "$work/photo.tif"

best() { # the best wall time of the command, in seconds
    local fastest=
    for ((i = 0; i < repeat; i++)); do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        fastest=$(awk -v s="$start" -v e="$end" -v f="$fastest" \
            'BEGIN { t = e - s; if (f == "" || t < f + 0) print t; else print f }')
    done
    echo "$fastest"
}

printf '%-6s %10s %10s %7s  %s\n' format ours reference ratio reference-tool
for format in jpg heic avif webp tif; do
    file="$work/photo.$format"
    ours=$("$build_dir/bench/decoder-benchmark" --repeat "$repeat" "$file" | cut -f3 | cut -d' ' -f1)
    case "$format" in
    jpg) tool=djpeg; reference=$(best djpeg -outfile "$work/out.ppm" "$file") ;;
    heic | avif) tool=heif-convert; reference=$(best heif-convert "$file" "$work/out.y4m") ;;
    webp) tool=dwebp; reference=$(best dwebp "$file" -ppm -o "$work/out.ppm") ;;
    tif) tool=tiffcp; reference=$(best tiffcp -c none "$file" "$work/out.tif") ;;
    esac
    printf '%-6s %9.3fs %9.3fs %7.2f  %s\n' "$format" "$ours" "$reference" \
        "$(awk -v a="$ours" -v b="$reference" 'BEGIN { print a / b }')" "$tool"
done
