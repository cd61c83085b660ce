#!/bin/sh
# analiza --lote over a set of 512 x 512 tiles cut from the shared corpus
# photos (each colour photo resized to 2560 x 2560 and cut into 25 tiles: 100
# pictures), default attacks and options: pictures per second on one core and
# on two (taskset; the workers follow the processors the run may use), and
# the peak memory of a set of 10 and of 100 pictures.
#
#   bench/analysis/lote.sh        (after tools/build)
#   VELOCIDAD=20 bench/analysis/lote.sh   pictures per second over the first 20 only
#   GRANDE=500 bench/analysis/lote.sh     the peak of a set of 500 too (the 100
#                                          tiles again under other names; about
#                                          40 minutes on two cores)
#
# Targets: two cores at least 1.8 times one; the peaks of 10 and 100 pictures
# within 10 % of each other. Needs ImageMagick's convert and /usr/bin/time
# (tools/setup.sh --extra). The machine's load is printed first: take figures
# on a quiet machine.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$top/build/cmake}
work=${WORK:-/tmp/qve_bench_lote}
analiza=$build/analysis/analiza
velocidad=${VELOCIDAD:-100}
fotos=$top/../shared/corpus/photos
[ -d "$fotos" ] || fotos=$top/../../shared/corpus/photos

mkdir -p "$work/teselas"
cd "$work"
if [ "$(ls teselas | wc -l)" -lt 100 ]; then
    for foto in astronaut coffee chelsea camera; do
        convert "$fotos/$foto.bmp" -resize '2560x2560!' -crop 512x512 +repage -type TrueColor "BMP3:teselas/$foto-%02d.bmp"
    done
fi
conjunto() {
    rm -rf "set$1"
    mkdir "set$1"
    for f in $(ls teselas | head -n "$1"); do
        ln -s "../teselas/$f" "set$1/$f"
    done
}
conjunto 10
conjunto 100
conjunto "$velocidad"
grande=${GRANDE:-0}
if [ "$grande" -gt 0 ]; then
    # Each tile again under a prefix of its own: another name, another mark.
    rm -rf "set$grande"
    mkdir "set$grande"
    i=0
    while [ "$i" -lt "$grande" ]; do
        for f in $(ls teselas); do
            [ "$i" -lt "$grande" ] || break
            ln -s "../teselas/$f" "set$grande/r$((i / 100))-$f"
            i=$((i + 1))
        done
    done
fi

echo "carga: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) procesadores"
medir() {
    # medir NOMBRE CPUS CONJUNTO: elapsed seconds and peak KiB
    rm -f "$1.csv"
    /usr/bin/time -f "%e %M" -o "$1.tiempo" taskset -c "$2" "$analiza" --lote "$3" --salida "$1.csv" >/dev/null 2>&1 ||
        [ $? -eq 1 ]
    cat "$1.tiempo"
}
read -r t1 m1 <<FIN
$(medir uno 0 "set$velocidad")
FIN
read -r t2 m2 <<FIN
$(medir dos 0,1 "set$velocidad")
FIN
cmp -s uno.csv dos.csv || echo "¡las tablas de uno y dos núcleos difieren!"
read -r t10 m10 <<FIN
$(medir diez 0,1 set10)
FIN
if [ "$velocidad" -eq 100 ]; then
    t100=$t2
    m100=$m2
else
    read -r t100 m100 <<FIN
$(medir cien 0,1 set100)
FIN
fi
if [ "$grande" -gt 0 ]; then
    read -r tg mg <<FIN
$(medir grande 0,1 "set$grande")
FIN
    awk -v n="$grande" -v t="$tg" -v m="$mg" -v m10="$m10" 'BEGIN {
        printf "memoria máxima: %d imágenes %.1f MiB (%.1f s): %.1f %% más que 10\n", n, m / 1024, t, (m - m10) * 100 / m10
    }'
fi
awk -v n="$velocidad" -v t1="$t1" -v t2="$t2" -v m10="$m10" -v m100="$m100" -v t100="$t100" 'BEGIN {
    printf "%d imágenes de 512 x 512, ataques por omisión\n", n
    printf "  1 núcleo:  %.1f s, %.3f imágenes/s\n", t1, n / t1
    printf "  2 núcleos: %.1f s, %.3f imágenes/s (%.2f veces 1 núcleo; objetivo >= 1.8)\n", t2, n / t2, t1 / t2
    printf "memoria máxima: 10 imágenes %.1f MiB, 100 imágenes %.1f MiB (%.1f s): %.1f %% más (objetivo <= 10 %%)\n",
        m10 / 1024, m100 / 1024, t100, (m100 - m10) * 100 / m10
}'
