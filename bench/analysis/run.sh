#!/bin/sh
# Speed and memory of analiza on a 2048 x 2048 photo with the default options
# (compressions and edits, one strength, every copy also registered), side by
# side in one hyperfine run with the peer command lines that only do the same
# compressions and edits on bitmap files: `cjpeg -quality Q` + `djpeg -bmp` for
# each JPEG quality, `opj_compress -r R` + `opj_decompress` for each JPEG 2000
# ratio, and one ImageMagick `convert` for each edit (`-attenuate S +noise
# Gaussian`, `-gaussian-blur`, `-statistic Median`, `-unsharp`, `-evaluate Add`,
# `-level`, `-gamma`, `-roll`, `-crop`, `-resize`, `-distort SRT`, `-flop`,
# `-chop`).
#
#   bench/analysis/run.sh            (after tools/build; RUNS=3 by default)
#
# ANALIZA=PROGRAMA measures another build of analiza (an older one, say);
# OPCIONES="--bloques bloques.txt" adds options to its command line.
#
# Targets: analiza <= 0.5 x the peers' summed time; peak memory <= 2 x that of
# one `opj_compress -r 20` on the same image. Needs hyperfine, /usr/bin/time and
# ImageMagick (tools/setup.sh --extra), and opj_* (Debian's libopenjp2-tools).
# The machine's load is printed first: take figures on a quiet machine.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$top/build/cmake}
work=${WORK:-/tmp/qve_bench_analysis}
runs=${RUNS:-3}
analiza=${ANALIZA:-$build/analysis/analiza}
opciones=${OPCIONES:-}
marca=$build/detector/marca
jpegbin=$top/build/deps/libjpeg-turbo/bin
[ -x "$jpegbin/cjpeg" ] || jpegbin=$(dirname "$(command -v cjpeg)")
photo=$top/../shared/corpus/photos/astronaut.bmp
[ -f "$photo" ] || photo=$top/../../shared/corpus/photos/astronaut.bmp

mkdir -p "$work"
cd "$work"
if [ ! -f foto.bmp ]; then
    if [ -f "$photo" ]; then
        convert "$photo" -resize '2048x2048!' -type TrueColor BMP3:foto.bmp
    else
        convert -size 2048x2048 -seed 1 plasma:fractal -blur 0x2 -type TrueColor BMP3:foto.bmp
    fi
fi
if [ ! -f marcada.bmp ]; then
    "$marca" --semilla 1 foto.bmp
    mv out.bmp marcada.bmp
    mv mtotal.txt marca.txt
fi

# The peers: the same compressions, qualities and ratios, and the same edits
# with the same parameters, as analiza's defaults (ImageMagick with its own
# threads, as a user would run it).
cat > pares.sh <<PARES
set -e
e() { convert marcada.bmp "\$@" -type TrueColor BMP3:par_ed.bmp; }
for s in 2 5 10; do e -attenuate \$s +noise Gaussian; done
for s in 0.5 1 2; do e -gaussian-blur 0x\$s; done
for n in 3 5; do e -statistic Median \${n}x\$n; done
for a in 0.5 1; do e -unsharp 0x1+\$a+0; done
for b in -20 20; do e -evaluate Add \$b; done
e -level 10%,90%; e -level -12.5%,112.5%
for g in 0.8 1.25; do e -gamma \$g; done
for n in 1 3 8; do e -virtual-pixel Edge -roll +\$n+\$n; done
e -crop 1843x1843+102+102 +repage; e -crop 1536x1536+255+255 +repage; e -crop 1024x1024+511+511 +repage
for f in 50 75 90 110 150; do e -resize \$f%; done
for a in 0.5 1 2 5 15 45; do e -virtual-pixel Mirror -distort SRT \$a; done
e -flop
for n in 1 5 17; do e -gravity Center -chop \${n}x\$n; done
for q in 90 80 70 60 50 40 30 20 10; do
    "$jpegbin/cjpeg" -quality \$q -outfile par.jpg marcada.bmp
    "$jpegbin/djpeg" -bmp -outfile par_jpg.bmp par.jpg
done
for r in 2 5 10 20 50 100; do
    opj_compress -i marcada.bmp -o par.jp2 -r \$r >/dev/null
    opj_decompress -i par.jp2 -o par_jp2.bmp >/dev/null
done
PARES

echo "load before: $(uptime)"
hyperfine -N -w 1 -r "$runs" --export-json analisis.json \
    "$analiza foto.bmp marcada.bmp marca.txt --csv analisis.csv $opciones" \
    "sh pares.sh" 2>/dev/null
echo "load after:  $(uptime)"

# Peak resident memory (KiB); analiza's varies a little with how its two
# workers meet, so the largest of three runs is taken.
pico() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}'; }
pa=0
for _ in 1 2 3; do
    # shellcheck disable=SC2086 # the options are words
    p=$(pico "$analiza" foto.bmp marcada.bmp marca.txt $opciones)
    [ "$p" -gt "$pa" ] && pa=$p
done
po=$(pico opj_compress -i marcada.bmp -o pico.jp2 -r 20)

python3 - "$pa" "$po" <<'PY'
import json, sys
a, p = [r["mean"] for r in json.load(open("analisis.json"))["results"]]
pa, po = int(sys.argv[1]) / 1024, int(sys.argv[2]) / 1024
print(f"analiza: {a:.2f} s, peers {p:.2f} s, ratio {a/p:.2f} (target <= 0.5)")
print(f"         peak {pa:.0f} MiB (largest of 3 runs), opj_compress -r 20 {po:.0f} MiB, ratio {pa/po:.2f} (target <= 2)")
PY
