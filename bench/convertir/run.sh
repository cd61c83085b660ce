#!/bin/sh
# Speed and peak memory of convertir beside libjpeg-turbo's own cjpeg and djpeg, on
# a 4096 x 4096 photograph (a benchmark, not a test). Targets: BMP to JPEG q90 within
# 1.15 x cjpeg, JPEG to BMP within 1.15 x djpeg -bmp, BMP to BMP at least 500 MB/s.
#
#   bench/convertir/run.sh [runs]      (needs tools/setup.sh --extra and tools/build)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-15}
corpus=${QVE_CORPUS_DIR:-$top/../shared/corpus}
convertir=${CONVERTIR:-$top/build/cmake/converter/convertir}
bin=$top/build/deps/libjpeg-turbo/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ImageMagick's convert from the system, ahead of any wrapper earlier in PATH.
magick=/usr/bin/convert
[ -x "$magick" ] || magick=convert
"$magick" "$corpus/photos/astronaut.bmp" -resize '4096x4096!' -type TrueColor "BMP3:$work/photo.bmp"
"$bin/cjpeg" -quality 90 -outfile "$work/photo.jpg" "$work/photo.bmp"
bytes=$(stat -c %s "$work/photo.bmp")

cd "$work"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine --shell=none --warmup 2 --runs "$runs" --export-json times.json \
    -n "cjpeg -quality 90" "$bin/cjpeg -quality 90 -outfile ref.jpg photo.bmp" \
    -n "convertir bmp->jpg" "$convertir -i photo.bmp -o out.jpg" \
    -n "djpeg -bmp" "$bin/djpeg -bmp -outfile ref.bmp photo.jpg" \
    -n "convertir jpg->bmp" "$convertir -i photo.jpg -o out.bmp" \
    -n "convertir bmp->bmp" "$convertir -i photo.bmp -o copy.bmp"

echo
# cjpeg copies the bitmap's resolution into the JFIF density fields; nothing else may differ.
echo "JPEG output: $(stat -c %s out.jpg) bytes, $(cmp -l ref.jpg out.jpg | wc -l) bytes differ from cjpeg's ($(stat -c %s ref.jpg) bytes)"
# ImageMagick writes other resolution fields: compare from the pixel rows on.
cmp -s -i 54 photo.bmp copy.bmp && echo "BMP copy has the input's pixel rows" || echo "BMP copy's pixel rows differ"

peak() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}
echo
echo "peak resident memory (KiB):"
echo "  cjpeg -quality 90    $(peak "$bin/cjpeg" -quality 90 -outfile ref.jpg photo.bmp)"
echo "  convertir bmp->jpg   $(peak "$convertir" -i photo.bmp -o out.jpg)"
echo "  djpeg -bmp           $(peak "$bin/djpeg" -bmp -outfile ref.bmp photo.jpg)"
echo "  convertir jpg->bmp   $(peak "$convertir" -i photo.jpg -o out.bmp)"
echo "  convertir bmp->bmp   $(peak "$convertir" -i photo.bmp -o copy.bmp)"
echo "  planar image alone   $((4096 * 4096 * 3 * 4 / 1024))"

python3 - "$bytes" <<'PY'
import json, sys
size = int(sys.argv[1])
mean = {r["command"]: r["mean"] for r in json.load(open("times.json"))["results"]}
print()
print("convertir bmp->jpg / cjpeg      %.3f (target <= 1.15)" % (mean["convertir bmp->jpg"] / mean["cjpeg -quality 90"]))
print("convertir jpg->bmp / djpeg -bmp %.3f (target <= 1.15)" % (mean["convertir jpg->bmp"] / mean["djpeg -bmp"]))
print("convertir bmp->bmp              %.0f MB/s of input (target >= 500)" % (size / mean["convertir bmp->bmp"] / 1e6))
cpu = {r["command"]: r["user"] + r["system"] for r in json.load(open("times.json"))["results"]}
print("  by processor time (user + system): %.0f MB/s" % (size / cpu["convertir bmp->bmp"] / 1e6))
PY
