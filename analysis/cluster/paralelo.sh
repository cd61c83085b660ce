#!/bin/sh
# A set analysed in N parts by GNU parallel, on this machine's cores or on
# other machines (--sshlogin), then merged:
#
#   paralelo.sh [-S SSHLOGIN[,SSHLOGIN...]] ENTRADA SALIDA.csv N [opciones de analiza...]
#
# Part K goes to SALIDA.parteK.csv beside SALIDA.csv (analiza --lote --parte
# K/N --continuar, so a run stopped and started again goes on where it was);
# then analiza --unir writes SALIDA.csv and the summary (--resumen F.csv among
# the options goes to the merge). Other machines must see ENTRADA, SALIDA's
# folder and analiza at the same paths (a shared folder); analiza is $ANALIZA
# or found on PATH. Status: the merge's.
set -eu
maquinas=""
if [ "${1:-}" = "-S" ]; then
    maquinas=$2
    shift 2
fi
if [ $# -lt 3 ]; then
    echo "uso: paralelo.sh [-S SSHLOGIN] ENTRADA SALIDA.csv N [opciones de analiza...]" >&2
    exit 2
fi
entrada=$1
salida=$2
n=$3
shift 3
prefijo=${salida%.csv}
analiza=${ANALIZA:-analiza}
resumen=""
opciones=""
siguiente=""
for opcion in "$@"; do
    if [ "$siguiente" = resumen ]; then
        resumen=$opcion
        siguiente=""
    elif [ "$opcion" = --resumen ]; then
        siguiente=resumen
    else
        # Quoted for the shell parallel starts each part in.
        opciones="$opciones '$(printf '%s' "$opcion" | sed "s/'/'\\\\''/g")'"
    fi
done
q() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
# Status 1 is also a complete part with a picture left out: the merge tells
# it from an incomplete part.
# Each part on one core (one picture at a time): parallel runs one part per core.
orden="QVE_THREADS=1 $(q "$analiza") --lote $(q "$entrada") --salida $(q "$prefijo").parte{}.csv --parte {}/$n --continuar$opciones; [ \$? -le 1 ]"
if [ -n "$maquinas" ]; then
    seq 1 "$n" | parallel --will-cite --halt now,fail=1 -S "$maquinas" --workdir "$(pwd)" "$orden"
else
    seq 1 "$n" | parallel --will-cite --halt now,fail=1 "$orden"
fi
set --
k=1
while [ "$k" -le "$n" ]; do
    set -- "$@" "$prefijo.parte$k.csv"
    k=$((k + 1))
done
exec "$analiza" --unir "$@" --salida "$salida" ${resumen:+--resumen "$resumen"}
