#!/bin/sh
# Speed and peak memory of JPEG 2000 coding in convertir and jasper beside OpenJPEG's
# own opj_compress and opj_decompress, on a 4096 x 4096 photograph (a benchmark, not
# a test). Ours code with their default threads (the processors online), OpenJPEG's
# tools with one. Targets on two cores: lossless BMP to JP2 at most 0.7 x
# opj_compress (lossless, one tile, 64 x 64 code-blocks, as both do by default), JP2
# to BMP at most 0.7 x opj_decompress, lossy -r 20 at most 0.5 x opj_compress -r 20.
# Take the figures on a quiet machine: the load average is printed first.
#
#   bench/jpeg2000/run.sh [runs]      (needs tools/setup.sh --extra, tools/build and
#                                      Debian's libopenjp2-tools)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-10}
corpus=${QVE_CORPUS_DIR:-${QVE_CORPUS:-}}
for candidate in "$top/../shared/corpus" "$top/../../shared/corpus"; do
    [ -n "$corpus" ] || [ ! -f "$candidate/README.md" ] || corpus=$candidate
done
convertir=${CONVERTIR:-$top/build/cmake/converter/convertir}
jasper=${JASPER:-$top/build/cmake/converter/jasper}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# OpenJPEG's tools single-threaded; ours with their default.
unset OPJ_NUM_THREADS QVE_THREADS

magick=/usr/bin/convert
[ -x "$magick" ] || magick=convert
"$magick" "$corpus/photos/astronaut.bmp" -resize '4096x4096!' -type TrueColor "BMP3:$work/photo.bmp"
cd "$work"
opj_compress -i photo.bmp -o ref.jp2 >/dev/null
"$jasper" -f photo.bmp -F photo.jp2 -T jp2

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine --shell=none --warmup 1 --runs "$runs" --export-json times.json \
    -n "opj_compress" "opj_compress -i photo.bmp -o ref.jp2" \
    -n "convertir bmp->jp2" "$convertir -i photo.bmp -o out.jp2" \
    -n "convertir 1 thread" "env QVE_THREADS=1 $convertir -i photo.bmp -o out1.jp2" \
    -n "jasper bmp->jp2" "$jasper -f photo.bmp -F out.jp2 -T jp2" \
    -n "opj_decompress" "opj_decompress -i photo.jp2 -o ref.bmp" \
    -n "convertir jp2->bmp" "$convertir -i photo.jp2 -o out.bmp" \
    -n "jasper jp2->bmp" "$jasper -f photo.jp2 -F out.bmp -T bmp" \
    -n "opj_compress -r 20" "opj_compress -i photo.bmp -o ref20.jp2 -r 20" \
    -n "convertir -r 20" "$convertir -i photo.bmp -o out20.jp2 -r 20" \
    -n "convertir -s 400k" "$convertir -i photo.bmp -o out400k.jp2 -s 400k" \
    >/dev/null

echo
echo "sizes (bytes): raw $((4096 * 4096 * 3)), bmp $(stat -c %s photo.bmp)"
echo "  lossless  opj_compress $(stat -c %s ref.jp2), convertir $(stat -c %s out.jp2), jasper $(stat -c %s photo.jp2)"
echo "  -r 20     opj_compress $(stat -c %s ref20.jp2), convertir $(stat -c %s out20.jp2) (budget $(($(stat -c %s photo.bmp) / 20)))"
echo "  -s 400k   convertir $(stat -c %s out400k.jp2) (budget $((400 * 1024)))"
cmp -s -i 54 photo.bmp out.bmp && echo "JP2 to BMP gives the photograph's pixel rows back" || echo "JP2 to BMP: pixel rows differ"
cmp -s out.jp2 out1.jp2 && echo "one thread and the default give the same bytes" || echo "one thread and the default differ"

peak() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}
echo
echo "peak resident memory (KiB):"
echo "  opj_compress         $(peak opj_compress -i photo.bmp -o ref.jp2)"
echo "  convertir bmp->jp2   $(peak "$convertir" -i photo.bmp -o out.jp2)"
echo "  jasper bmp->jp2      $(peak "$jasper" -f photo.bmp -F out.jp2 -T jp2)"
echo "  opj_decompress       $(peak opj_decompress -i photo.jp2 -o ref.bmp)"
echo "  convertir jp2->bmp   $(peak "$convertir" -i photo.jp2 -o out.bmp)"
echo "  jasper jp2->bmp      $(peak "$jasper" -f photo.jp2 -F out.bmp -T bmp)"
echo "  opj_compress -r 20   $(peak opj_compress -i photo.bmp -o ref20.jp2 -r 20)"
echo "  convertir -r 20      $(peak "$convertir" -i photo.bmp -o out20.jp2 -r 20)"
echo "  planar image alone   $((4096 * 4096 * 3 * 4 / 1024))"

python3 - <<'PY'
import json
results = json.load(open("times.json"))["results"]
mean = {r["command"]: r["mean"] for r in results}
print()
for r in results:
    print("%-20s %6.3f s +- %.3f" % (r["command"], r["mean"], r["stddev"]))
def ratio(ours, theirs, target):
    print("%-20s / %-20s %.3f (target <= %.2f)" % (ours, theirs, mean[ours] / mean[theirs], target))
print()
ratio("convertir bmp->jp2", "opj_compress", 0.7)
ratio("jasper bmp->jp2", "opj_compress", 0.7)
ratio("convertir jp2->bmp", "opj_decompress", 0.7)
ratio("jasper jp2->bmp", "opj_decompress", 0.7)
ratio("convertir -r 20", "opj_compress -r 20", 0.5)
print("%-20s / %-20s %.3f (no target: one thread)" %
      ("convertir 1 thread", "opj_compress", mean["convertir 1 thread"] / mean["opj_compress"]))
print("%-20s / %-20s %.3f (no target: a budget that binds)" %
      ("convertir -s 400k", "opj_compress -r 20", mean["convertir -s 400k"] / mean["opj_compress -r 20"]))
PY
