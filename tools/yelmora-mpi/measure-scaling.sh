#!/usr/bin/env bash
# Strong or weak scaling of yelmora-mpi on one machine, beside the
# single-machine command and, when given, a reference program run on the
# same graph. One line per run with the load average when it started; the
# outputs are compared with yelmora run's.
#
# Usage: measure-scaling.sh YELMORA YELMORA_MPI REFERENCE|- RANKS GRAPH...
#   RANKS: a list such as 1,2,4,8: every graph at every count (strong
#   scaling); or P:GRAPH pairs instead of GRAPH to give each graph its own
#   count (weak scaling), with RANKS "-".
# REFERENCE, when not "-", is run as `REFERENCE GRAPH --alg fused`.
set -euo pipefail
yelmora=$1
mpi=$2
reference=$3
counts=$4
shift 4
measure="Connected Tree Component"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

load() { cut -d' ' -f1 /proc/loadavg; }

single() {
  local graph=$1
  echo "# $(basename "$graph") load $(load)"
  /usr/bin/time -f "yelmora run: wall %e s, peak %M KiB" \
    "$yelmora" run "$measure" "$graph" -o "$work/expected.tsv" -q 2>&1 | tail -1
  if [ "$reference" != - ]; then
    echo "reference (load $(load)): $("$reference" "$graph" --alg fused)"
  fi
}

ranks() {
  local p=$1 graph=$2 line
  line=$(/usr/bin/time -f "wall %e s" mpirun --oversubscribe --bind-to none -np "$p" "$mpi" \
    run "$measure" "$graph" -o "$work/got.tsv" -q --cost 2>&1 | grep -E '^yelmora-mpi|^wall' |
    tr '\n' ' ')
  local same=identical
  cmp -s "$work/expected.tsv" "$work/got.tsv" || same=DIFFERENT
  echo "P=$p load $(load) $same: $line"
}

for graph in "$@"; do
  if [ "$counts" = - ]; then
    single "${graph#*:}"
    ranks "${graph%%:*}" "${graph#*:}"
  else
    single "$graph"
    for p in ${counts//,/ }; do
      ranks "$p" "$graph"
    done
  fi
done
