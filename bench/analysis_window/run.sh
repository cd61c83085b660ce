#!/bin/sh
# The analysis window on a 4096 x 4096 photo (a benchmark, not a test): how
# long the results take to be on screen once analiza has ended, how long the
# event loop ever waits during a run, and how soon "Cancelar" ends the tool.
#
#   bench/analysis_window/run.sh          (after tools/build; RUNS=5 by default)
#
# Targets: results on screen <= 1 s after the tool ends; a chart's tab in front,
# or another copy on the block map, within 150 ms; the tool gone <= 200 ms after "Cancelar". SOLO_CARGA=1 stops
# after the results and the tabs (no whole run through the window). Needs ImageMagick (tools/setup.sh --extra). The original is
# a JPEG, as the marking commands leave it; ORIGINAL=bmp takes the bitmap.
# The machine's load is printed first: take figures on a quiet machine.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$top/build/cmake}
work=${WORK:-/tmp/qve_bench_analysis_window}
runs=${RUNS:-5}
cmake --build "$build" -j2 --target bench_ventana analiza convertir marca >/dev/null
photo=$top/../shared/corpus/photos/astronaut.bmp
[ -f "$photo" ] || photo=$top/../../shared/corpus/photos/astronaut.bmp

mkdir -p "$work/app/auxiliar" "$work/resultados"
cd "$work"
for tool in analysis/analiza converter/convertir; do
    ln -sf "$build/$tool" "app/auxiliar/$(basename "$tool")"
done
if [ ! -f foto.jpg ]; then
    if [ -f "$photo" ]; then
        convert "$photo" -resize '4096x4096!' -type TrueColor BMP3:foto.bmp
    else
        convert -size 4096x4096 -seed 1 plasma:fractal -blur 0x2 -type TrueColor BMP3:foto.bmp
    fi
    "$build/detector/marca" --semilla 1 foto.bmp >/dev/null
    mv out.bmp marcada.bmp
    mv mtotal.txt marca.txt
    "$build/converter/convertir" -i foto.bmp -o foto.jpg >/dev/null
    "$build/converter/convertir" -i marcada.bmp -o marcada.jpg >/dev/null
fi
original=foto.jpg
[ "${ORIGINAL:-jpg}" = bmp ] && original=foto.bmp
"$build/analysis/analiza" --csv resultados/analisis.csv --diferencia resultados/diferencia.bmp \
    --mapa resultados/mapa.bmp --bloques resultados/bloques.txt -- "$original" marcada.jpg marca.txt \
    >resultados/resumen.txt

echo "load: $(uptime)"
"$build/frontend/bench_ventana" "$work/app" "$work/$original" "$work/marcada.jpg" "$work/marca.txt" \
    "$work/resultados" "$runs"
