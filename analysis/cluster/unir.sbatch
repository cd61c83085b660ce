#!/bin/sh
# The parts of a job array merged, once every task has ended well:
#
#   sbatch --dependency=afterok:JOB unir.sbatch PREFIJO N SALIDA.csv [--resumen F.csv]
#
# Merges PREFIJO.parte1.csv ... PREFIJO.parteN.csv into SALIDA.csv (analiza
# --unir): refused with a line naming the part when one is missing, repeated,
# of another run or incomplete. The summary goes to the job's log.
#SBATCH --job-name=analiza-unir
#SBATCH --output=analiza-unir-%j.log
set -u
prefijo=$1
n=$2
salida=$3
shift 3
set -- --salida "$salida" "$@"
k=$n
while [ "$k" -ge 1 ]; do
    set -- "$prefijo.parte$k.csv" "$@"
    k=$((k - 1))
done
exec "${ANALIZA:-analiza}" --unir "$@"
