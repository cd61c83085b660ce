#!/bin/sh
# One part of a set, as a task of a Slurm job array:
#
#   sbatch --array=1-N lote.sbatch ENTRADA PREFIJO [opciones de analiza...]
#
# Task K of N analyses the pictures K, K + N, ... of ENTRADA into
# PREFIJO.parteK.csv (analiza --lote --parte K/N), continuing what a requeued
# or earlier task left (--continuar). ENTRADA and PREFIJO must be reachable
# from every node (a shared folder). analiza is $ANALIZA, or found on PATH.
#SBATCH --job-name=analiza-lote
#SBATCH --output=analiza-lote-%A_%a.log
set -u
entrada=$1
prefijo=$2
shift 2
# The processors the task was given, one picture on each.
export QVE_THREADS="${SLURM_CPUS_PER_TASK:-1}"
: "${SLURM_ARRAY_TASK_ID:?lote.sbatch runs as a task of a job array (sbatch --array=1-N)}"
"${ANALIZA:-analiza}" --lote "$entrada" --salida "$prefijo.parte$SLURM_ARRAY_TASK_ID.csv" \
    --parte "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --continuar "$@"
estado=$?
# Status 1 is also a complete part with a picture left out: the merge, which
# refuses an incomplete part, tells the two apart. Only a bad command line
# (2) or a killed analiza fails the task and so holds the merge back.
[ "$estado" -le 1 ] || exit "$estado"
exit 0
