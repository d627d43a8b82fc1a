#!/usr/bin/env bash
# Outside check of the jpeg and jpeg420 codecs, run by hand, on photographs the tests do
# not use: at each quality, the file `mozaro-cli --code` keeps against cjpeg's of the
# same picture (jpeg: -quality Q -sample 1x1 -optimize; jpeg420: -quality Q -optimize),
# byte for byte (or the size difference in per cent when they differ), and the picture
# it decodes against djpeg's of the same file, pixel for pixel. cjpeg is given a PPM of
# the photograph (ImageMagick's convert): from a BMP it copies the file's pixels-per-
# metre into the JFIF header's density, which the codec leaves unset (3 bytes differ,
# the size is the same). A line per photograph and codec; exit status 1 when anything
# differs.
#
#   bench/reference/check_jpeg.sh [BUILD_DIR] [PHOTO.bmp...]   (default: /work/photos/*.bmp)
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$here/build}"
shift || true
photos=("$@")
[[ ${#photos[@]} -gt 0 ]] || photos=(/work/photos/*.bmp)
cli="$build/cli/mozaro-cli"
[[ -x "$cli" ]] || { echo "check_jpeg: $cli not built" >&2; exit 2; }
for tool in cjpeg djpeg convert python3; do
    command -v "$tool" > /dev/null || { echo "check_jpeg: $tool missing (libjpeg-turbo-progs, imagemagick)" >&2; exit 2; }
done
scratch=/dev/shm
[[ -d "$scratch" && -w "$scratch" ]] || scratch="${TMPDIR:-/tmp}"
work="$(mktemp -d "$scratch/mozaro-jpeg.XXXXXX")"
trap 'rm -rf "$work"' EXIT

qualities=(1 5 10 20 24 25 30 50 75 90 95 99 100)
failed=0
printf '%-18s %-8s %-28s %-22s\n' "photograph" "codec" "files equal to cjpeg's" "pixels equal to djpeg's"
for photo in "${photos[@]}"; do
    convert "$photo" "$work/photo.ppm"
    for codec in jpeg jpeg420; do
        options=(-optimize)
        [[ $codec == jpeg ]] && options=(-sample 1x1 -optimize)
        bytes_same=0 pixels_same=0 worst=0
        for q in "${qualities[@]}"; do
            "$cli" --code "$photo" "$work/ours.bmp" "$codec:$q" --keep="$work/ours.jpg" > /dev/null
            cjpeg -quality "$q" "${options[@]}" "$work/photo.ppm" > "$work/theirs.jpg" 2> /dev/null
            if cmp -s "$work/ours.jpg" "$work/theirs.jpg"; then
                bytes_same=$((bytes_same + 1))
            else
                worst=$(python3 -c "import os; a, b = os.path.getsize('$work/ours.jpg'), os.path.getsize('$work/theirs.jpg'); print(max($worst, abs(a - b) * 100 / b))")
            fi
            djpeg -bmp "$work/ours.jpg" > "$work/theirs.bmp"
            cmp -s "$work/ours.bmp" "$work/theirs.bmp" ||
                "$cli" --compare "$work/ours.bmp" "$work/theirs.bmp" --json | grep -q '"identical": true' &&
                pixels_same=$((pixels_same + 1))
        done
        n=${#qualities[@]}
        bytes_text="$bytes_same of $n"
        [[ $bytes_same -eq $n ]] || bytes_text+=" (sizes within $worst %)"
        printf '%-18s %-8s %-28s %-22s\n' "$(basename "$photo")" "$codec" "$bytes_text" "$pixels_same of $n"
        [[ $bytes_same -eq $n && $pixels_same -eq $n ]] || failed=1
    done
done
printf '\nqualities: %s\n' "${qualities[*]}"
exit $failed
