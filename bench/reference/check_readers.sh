#!/usr/bin/env bash
# Outside check of the PNG and JPEG readers, run by hand: builds a suite of PNG files
# (every colour type and bit depth, palettes with and without tRNS, grey with a
# transparent colour, interlaced, 16-bit) with ImageMagick and a suite of JPEG files
# (baseline, optimised, progressive, arithmetic, grey, 4:2:0, 4:2:2, 4:4:4, 4:1:1,
# restart intervals in rows and in blocks, extended tables at low quality) with cjpeg,
# from a photograph, then reads each through the program (mozaro-cli --compare) against
# independent decoders:
#   PNG:  pngtopnm | pamdepth 255 (netpbm's own libpng reading and its 16-to-8 rounding)
#         and ImageMagick's convert -depth 8 (which truncates 16-bit grey, so 1 level
#         off is let pass there);
#   JPEG: djpeg -pnm (libjpeg-turbo's own defaults, which the reader follows) and
#         ImageMagick's convert (its libjpeg settings, reported but not required to agree).
# Alpha is dropped by every one of them, as by the program. A line per file and a
# count at the end; exit status 1 when a required decoder disagrees.
#
#   bench/reference/check_readers.sh [BUILD_DIR] [PHOTO.bmp]
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$here/build}"
photo="${2:-/work/photos/kite.bmp}"
cli="$build/cli/mozaro-cli"
[[ -x "$cli" ]] || { echo "check_readers: $cli not built" >&2; exit 2; }
for tool in pngtopnm pamdepth convert cjpeg djpeg python3; do
    command -v "$tool" > /dev/null || { echo "check_readers: $tool missing (netpbm, imagemagick, libjpeg-turbo-progs)" >&2; exit 2; }
done
scratch=/dev/shm
[[ -d "$scratch" && -w "$scratch" ]] || scratch="${TMPDIR:-/tmp}"
work="$(mktemp -d "$scratch/mozaro-readers.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# A 301 x 203 cut of the photograph: odd sides, so that partial blocks, partial
# interlace passes and partial chroma samples are all there.
convert "$photo" -crop 301x203+97+61 +repage "$work/src.ppm"
# An alpha channel that varies, and a grey version.
convert "$work/src.ppm" \( +clone -colorspace gray -fx 'u>0.5?1:u*1.6' \) -alpha off -compose copy_opacity -composite "$work/src_alpha.png"

png_case() {  # NAME then convert options for the output
    local name="$1"
    shift
    convert "$@" "PNG:$work/png_$name.png" 2> /dev/null
}
png_case grey1 "$work/src.ppm" -colorspace gray -define png:color-type=0 -define png:bit-depth=1
png_case grey2 "$work/src.ppm" -colorspace gray -define png:color-type=0 -define png:bit-depth=2
png_case grey4 "$work/src.ppm" -colorspace gray -define png:color-type=0 -define png:bit-depth=4
png_case grey8 "$work/src.ppm" -colorspace gray -define png:color-type=0 -define png:bit-depth=8
png_case grey16 "$work/src.ppm" -colorspace gray -depth 16 -define png:color-type=0 -define png:bit-depth=16
png_case grey8_trns "$work/src.ppm" -colorspace gray -transparent 'gray(50%)' -fuzz 5% -define png:color-type=0
png_case rgb8 "$work/src.ppm" -define png:color-type=2 -define png:bit-depth=8
png_case rgb16 "$work/src.ppm" -depth 16 -define png:color-type=2 -define png:bit-depth=16
png_case palette1 "$work/src.ppm" -colors 2 -define png:color-type=3 -define png:bit-depth=1
png_case palette2 "$work/src.ppm" -colors 4 -define png:color-type=3 -define png:bit-depth=2
png_case palette4 "$work/src.ppm" -colors 16 -define png:color-type=3 -define png:bit-depth=4
png_case palette8 "$work/src.ppm" -colors 200 -define png:color-type=3 -define png:bit-depth=8
png_case palette8_trns "$work/src_alpha.png" -colors 200 -define png:color-type=3 -define png:bit-depth=8
png_case greyalpha8 "$work/src_alpha.png" -colorspace gray -define png:color-type=4 -define png:bit-depth=8
png_case greyalpha16 "$work/src_alpha.png" -colorspace gray -depth 16 -define png:color-type=4 -define png:bit-depth=16
png_case rgba8 "$work/src_alpha.png" -define png:color-type=6 -define png:bit-depth=8
png_case rgba16 "$work/src_alpha.png" -depth 16 -define png:color-type=6 -define png:bit-depth=16
png_case rgb8_interlaced "$work/src.ppm" -interlace PNG -define png:color-type=2
png_case rgba16_interlaced "$work/src_alpha.png" -interlace PNG -depth 16 -define png:color-type=6 -define png:bit-depth=16
png_case palette4_interlaced "$work/src.ppm" -interlace PNG -colors 16 -define png:color-type=3 -define png:bit-depth=4
png_case grey1_interlaced "$work/src.ppm" -interlace PNG -colorspace gray -define png:color-type=0 -define png:bit-depth=1
png_case rgb8_level0 "$work/src.ppm" -define png:compression-level=0
png_case rgb8_level9 "$work/src.ppm" -define png:compression-level=9 -define png:compression-filter=5

jpeg_case() {  # NAME then cjpeg options
    local name="$1"
    shift
    cjpeg "$@" "$work/src.ppm" > "$work/jpeg_$name.jpg" 2> /dev/null
}
jpeg_case baseline420 -quality 75 -baseline
jpeg_case optimized420 -quality 75 -optimize
jpeg_case s422 -quality 80 -sample 2x1
jpeg_case s444 -quality 90 -sample 1x1
jpeg_case s411 -quality 80 -sample 4x1
jpeg_case s440 -quality 80 -sample 1x2
jpeg_case grey -quality 85 -grayscale
jpeg_case progressive420 -quality 75 -progressive
jpeg_case progressive444 -quality 95 -progressive -sample 1x1
jpeg_case progressive_grey -quality 70 -progressive -grayscale
jpeg_case arithmetic -quality 75 -arithmetic
jpeg_case arithmetic_progressive -quality 75 -arithmetic -progressive
jpeg_case restart_rows -quality 75 -restart 1
jpeg_case restart_blocks -quality 75 -restart 7B
jpeg_case restart_progressive -quality 75 -restart 3 -progressive
jpeg_case quality5_extended -quality 5
jpeg_case quality100 -quality 100 -sample 1x1
jpeg_case rgb -quality 90 -rgb
jpeg_case fastdct_coded -quality 75 -dct fast

same() {  # PICTURE REFERENCE: "yes" when the program reads both to the same pixels, else
          # the largest difference of a sample ("max N")
    "$cli" --compare "$1" "$2" --json 2> /dev/null |
        python3 -c 'import json, sys; r = json.load(sys.stdin); print("yes" if r["identical"] else "max %d" % r["max_abs_error"])' \
            2> /dev/null || echo "unreadable"
}

failed=0
checked=0
printf '%-28s %-10s %-10s\n' "PNG file" "pngtopnm" "convert"
for f in "$work"/png_*.png; do
    name="$(basename "$f" .png)"
    pngtopnm "$f" 2> /dev/null | pamdepth 255 > "$work/ref_netpbm.pnm" 2> /dev/null
    convert "$f" -depth 8 -alpha off "PPM:$work/ref_im.ppm"
    a="$(same "$f" "$work/ref_netpbm.pnm")"
    b="$(same "$f" "$work/ref_im.ppm")"
    printf '%-28s %-10s %-10s\n' "${name#png_}" "$a" "$b"
    checked=$((checked + 1))
    # ImageMagick takes 16-bit grey to 8 bits by truncating (39993 -> 155, where
    # 39993 x 255 / 65535 = 155.6); libpng's scaling and netpbm's round. One level off
    # there is ImageMagick's.
    if [[ "$a" != yes || ( "$b" != yes && ! ( "$name" == *16* && "$b" == "max 1" ) ) ]]; then
        failed=$((failed + 1))
    fi
done
printf '\n%-28s %-10s %-10s\n' "JPEG file" "djpeg" "convert"
for f in "$work"/jpeg_*.jpg; do
    name="$(basename "$f" .jpg)"
    djpeg -pnm "$f" > "$work/ref_djpeg.pnm"
    convert "$f" -depth 8 "PPM:$work/ref_im.ppm"
    a="$(same "$f" "$work/ref_djpeg.pnm")"
    b="$(same "$f" "$work/ref_im.ppm")"
    printf '%-28s %-10s %-10s\n' "${name#jpeg_}" "$a" "$b"
    checked=$((checked + 1))
    [[ "$a" == yes ]] || failed=$((failed + 1))
done
printf '\n%d files, %d disagreeing with a required decoder\n' "$checked" "$failed"
[[ $failed -eq 0 ]]
