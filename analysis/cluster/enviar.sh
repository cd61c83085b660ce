#!/bin/sh
# A set analysed on a Slurm cluster: a job array of N parts, then a job that
# merges them when all have ended well (--dependency=afterok).
#
#   enviar.sh [--esperar] ENTRADA SALIDA.csv N [opciones de analiza...]
#
# The parts go to SALIDA.parteK.csv beside SALIDA.csv, the logs to the current
# folder; --resumen F.csv among the options goes to the merge. --esperar
# waits for the merge (sbatch --wait) and ends with its status. Extra sbatch
# options (a partition, an account, --cpus-per-task) by $SBATCH_OPCIONES.
set -eu
aqui=$(cd "$(dirname "$0")" && pwd)
esperar=""
if [ "${1:-}" = "--esperar" ]; then
    esperar=--wait
    shift
fi
if [ $# -lt 3 ]; then
    echo "uso: enviar.sh [--esperar] ENTRADA SALIDA.csv N [opciones de analiza...]" >&2
    exit 2
fi
entrada=$1
salida=$2
n=$3
shift 3
prefijo=${salida%.csv}
resumen=""
for opcion in "$@"; do
    if [ "$resumen" = siguiente ]; then
        resumen=$opcion
    elif [ "$opcion" = --resumen ]; then
        resumen=siguiente
    fi
done
if [ -n "$resumen" ]; then
    # The summary belongs to the merge, not to each part.
    for opcion in "$@"; do
        shift
        if [ "$opcion" = --resumen ]; then
            saltar=si
            continue
        fi
        if [ "${saltar:-}" = si ]; then
            saltar=""
            continue
        fi
        set -- "$@" "$opcion"
    done
fi
# shellcheck disable=SC2086
tarea=$(sbatch --parsable ${SBATCH_OPCIONES:-} --array="1-$n" "$aqui/lote.sbatch" "$entrada" "$prefijo" "$@")
tarea=${tarea%%;*}
echo "enviar: partes en la tarea $tarea (1-$n)" >&2
# shellcheck disable=SC2086
exec sbatch $esperar ${SBATCH_OPCIONES:-} --dependency="afterok:$tarea" --kill-on-invalid-dep=yes \
    "$aqui/unir.sbatch" "$prefijo" "$n" "$salida" ${resumen:+--resumen "$resumen"}
