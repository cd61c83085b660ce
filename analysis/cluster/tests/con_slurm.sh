#!/bin/sh
# Runs a command against a one-node Slurm cluster of this machine, brought up
# in a temporary folder and stopped again afterwards:
#
#   con_slurm.sh CARPETA ORDEN [ARGUMENTOS...]
#
# CARPETA (empty, or new) takes the cluster's files: munge's key and socket,
# slurm.conf, the daemons' state, logs and pid files. The command runs with
# SLURM_CONF naming the cluster's configuration, so sbatch, sinfo and squeue
# talk to it. Status: the command's; 77 (a test's "skipped") when the cluster
# cannot come up, with the reason on standard error. Needs root (the daemons
# run as root: SlurmUser and SlurmdUser) and Debian's slurm-wlm and munge.
set -u

carpeta=$1
shift
saltar() {
    echo "con_slurm: $*" >&2
    exit 77
}
[ "$(id -u)" -eq 0 ] || saltar "hace falta root para los demonios de Slurm"
for programa in munged slurmctld slurmd sbatch sinfo; do
    command -v "$programa" >/dev/null 2>&1 || PATH="$PATH:/usr/sbin" command -v "$programa" >/dev/null 2>&1 ||
        saltar "falta $programa (paquetes slurm-wlm y munge)"
done
PATH="$PATH:/usr/sbin"
mkdir -p "$carpeta" || saltar "no se puede crear $carpeta"
carpeta=$(cd "$carpeta" && pwd)
nodo=$(hostname -s)
cpus=$(nproc)
# Ports of its own, away from a system's 6817 and 6818.
base=$((20000 + $$ % 20000 * 2))

parar() {
    for demonio in slurmd slurmctld munged; do
        if [ -s "$carpeta/$demonio.pid" ]; then
            kill "$(cat "$carpeta/$demonio.pid")" 2>/dev/null
        fi
    done
    sleep 1
    for demonio in slurmd slurmctld munged; do
        if [ -s "$carpeta/$demonio.pid" ]; then
            kill -9 "$(cat "$carpeta/$demonio.pid")" 2>/dev/null
        fi
    done
}
trap parar EXIT
trap 'exit 1' INT TERM HUP

mkdir -p "$carpeta/estado" "$carpeta/spool" "$carpeta/munge"
chmod 700 "$carpeta/munge"
dd if=/dev/urandom of="$carpeta/munge/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$carpeta/munge/munge.key"
munged --force --socket="$carpeta/munge/munge.socket" --key-file="$carpeta/munge/munge.key" \
    --pid-file="$carpeta/munged.pid" --log-file="$carpeta/munged.log" --seed-file="$carpeta/munge/munge.seed" \
    2>"$carpeta/munged.err" || saltar "munged no arranca: $(cat "$carpeta/munged.err" "$carpeta/munged.log" 2>/dev/null | tail -3)"

cat >"$carpeta/slurm.conf" <<FIN
ClusterName=prueba
SlurmctldHost=$nodo
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$base
SlurmdPort=$((base + 1))
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$carpeta/munge/munge.socket
StateSaveLocation=$carpeta/estado
SlurmdSpoolDir=$carpeta/spool
SlurmctldPidFile=$carpeta/slurmctld.pid
SlurmdPidFile=$carpeta/slurmd.pid
SlurmctldLogFile=$carpeta/slurmctld.log
SlurmdLogFile=$carpeta/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
MpiDefault=none
ReturnToService=2
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
NodeName=$nodo CPUs=$cpus State=UNKNOWN
PartitionName=prueba Nodes=$nodo Default=YES MaxTime=INFINITE State=UP
FIN
export SLURM_CONF="$carpeta/slurm.conf"
slurmctld -f "$SLURM_CONF" 2>"$carpeta/slurmctld.err" || saltar "slurmctld no arranca: $(tail -3 "$carpeta/slurmctld.err" "$carpeta/slurmctld.log" 2>/dev/null)"
slurmd -f "$SLURM_CONF" 2>"$carpeta/slurmd.err" || saltar "slurmd no arranca: $(tail -3 "$carpeta/slurmd.err" "$carpeta/slurmd.log" 2>/dev/null)"
listo=no
for _ in $(seq 60); do
    if sinfo -h -N -o '%T' 2>/dev/null | grep -q '^idle'; then
        listo=si
        break
    fi
    sleep 0.5
done
[ "$listo" = si ] || saltar "el nodo $nodo no queda libre en 30 s: $(sinfo -h -N -o '%T %E' 2>&1 | head -2); $(tail -3 "$carpeta/slurmd.log" 2>/dev/null)"
"$@"
