#!/bin/sh
# Speed and memory of desmarca and marca on a 4096 x 4096 photo-like bitmap,
# side by side with libjpeg-turbo's djpeg and cjpeg on the same picture.
#
#   bench/detector/run.sh            (after tools/build)
#
# Targets: detection <= 2 x `djpeg -bmp` time, peak memory <= 2.5 x the two
# bitmaps; marking <= 2 x `cjpeg -quality 90` time, peak <= 2.5 x the input.
# Needs hyperfine, /usr/bin/time and ImageMagick (tools/setup.sh --extra).
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$top/build/cmake}
work=${WORK:-/tmp/qve_bench_detector}
runs=${RUNS:-10}
desmarca=$build/detector/desmarca
marca=$build/detector/marca
jpegbin=$top/build/deps/libjpeg-turbo/bin
[ -x "$jpegbin/djpeg" ] || jpegbin=$(dirname "$(command -v djpeg)")
photo=$top/../shared/corpus/photos/astronaut.bmp
[ -f "$photo" ] || photo=$top/../../shared/corpus/photos/astronaut.bmp

mkdir -p "$work"
cd "$work"
if [ ! -f imagOriginal.bmp ]; then
    if [ -f "$photo" ]; then
        convert "$photo" -resize '4096x4096!' -type TrueColor BMP3:imagOriginal.bmp
    else
        convert -size 4096x4096 -seed 1 plasma:fractal -blur 0x2 -type TrueColor BMP3:imagOriginal.bmp
    fi
fi
[ -f foto.jpg ] || "$jpegbin/cjpeg" -quality 90 imagOriginal.bmp > foto.jpg
"$marca" --semilla 1 imagOriginal.bmp   # out.bmp and mtotal.txt for the detection

hyperfine -N -w 2 -r "$runs" --export-json deteccion.json \
    "$desmarca imagOriginal.bmp" \
    "$jpegbin/djpeg -bmp -outfile dec.bmp foto.jpg"
hyperfine -N -w 2 -r "$runs" --export-json marcado.json \
    "$marca --semilla 1 imagOriginal.bmp" \
    "$jpegbin/cjpeg -quality 90 -outfile enc.jpg imagOriginal.bmp"

pico() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}'; }
pd=$(pico "$desmarca" imagOriginal.bmp)
pm=$(pico "$marca" --semilla 1 imagOriginal.bmp)

python3 - "$pd" "$pm" <<'PY'
import json, os, sys
def medias(f):
    return [r["mean"] for r in json.load(open(f))["results"]]
d, dj = medias("deteccion.json")
m, cj = medias("marcado.json")
bmp = os.path.getsize("imagOriginal.bmp")
pd, pm = int(sys.argv[1]) * 1024, int(sys.argv[2]) * 1024
print(f"detection: {d:.3f} s, djpeg -bmp {dj:.3f} s, ratio {d/dj:.2f} (target <= 2)")
print(f"           peak {pd/2**20:.1f} MiB = {pd/(2*bmp):.2f} x the two bitmaps (target <= 2.5)")
print(f"marking:   {m:.3f} s, cjpeg -quality 90 {cj:.3f} s, ratio {m/cj:.2f} (target <= 2)")
print(f"           peak {pm/2**20:.1f} MiB = {pm/bmp:.2f} x the input bitmap (target <= 2.5)")
PY
