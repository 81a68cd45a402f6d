#!/usr/bin/env bash
# End-to-end benchmark of `yelmora run "Connected Tree Component"` on the mixed
# test graph (bench/GraphGenerators.h: a random core, trees hanging from it
# and from each other, small separate trees, isolated nodes, a few loops and
# parallel edges; about 1.45 edges per node), against bench/networkx_measure.py
# doing the same job. Wall time and peak memory come from /usr/bin/time -v;
# where both ran, the two results are checked to be the same partition.
#
# Usage: bench/run-end-to-end.sh [SIZES] [NETWORKX_SIZES]
#   SIZES           node counts for yelmora (default "1000000 10000000")
#   NETWORKX_SIZES  node counts for networkx too (default "100000 1000000")
# Environment: BUILD_DIR (default build/release, configured with the release
# preset when missing), WORK_DIR for the generated files (default a temporary
# folder, removed at the end).
set -euo pipefail
cd "$(dirname "$0")/.."

sizes="${1:-1000000 10000000}"
nx_sizes="${2:-100000 1000000}"
build="${BUILD_DIR:-build/release}"
if [ ! -f "$build/build.ninja" ]; then
  [ "$build" = build/release ] || { echo "run-end-to-end.sh: $build is not configured" >&2; exit 2; }
  cmake --preset release >/dev/null
fi
cmake --build "$build" --target yelmora generate-graph >/dev/null

work="${WORK_DIR:-}"
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

# Prints "SECONDS PEAK_KB" of one run of the command.
measure() {
  local log="$work/time.log"
  /usr/bin/time -v "$@" 2>"$log" >/dev/null || { cat "$log" >&2; return 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                for (i = 1; i <= n; i++) s = s * 60 + t[i]; secs = s }
              /Maximum resident set size/ { kb = $2 }
              END { printf "%.2f %d\n", secs, kb }' "$log"
}

# Both outputs group the nodes alike: a bijection between their values.
same_partition() {
  python3 - "$1" "$2" <<'PY'
import sys
a = dict(l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if not l.startswith("node\t"))
b = dict(l.rstrip("\n").split("\t") for l in open(sys.argv[2]) if not l.startswith("node\t"))
forward, backward = {}, {}
ok = a.keys() == b.keys() and all(
    forward.setdefault(a[n], b[n]) == b[n] and backward.setdefault(b[n], a[n]) == a[n] for n in a)
sys.exit(0 if ok else 1)
PY
}

printf "machine: %s, %s cores, %s\n" "$(uname -m)" "$(nproc)" \
  "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)"
printf "%10s %10s | %9s %9s %10s | %10s %8s\n" nodes edges "yelmora s" "peak MiB" "B/(n+e)" \
  "networkx s" ratio
for n in $sizes $nx_sizes; do echo "$n"; done | sort -nu | while read -r n; do
  graph="$work/mixed-$n.txt"
  edges=$("$build/bin/generate-graph" "$n" "$graph" 2>&1 | sed -n 's/.* nodes, \([0-9]*\) edges/\1/p')
  read -r ys ykb < <(measure "$build/bin/yelmora" run "Connected Tree Component" "$graph" \
    -o "$work/yelmora-$n.tsv" --quiet)
  per=$(awk -v kb="$ykb" -v n="$n" -v e="$edges" 'BEGIN { printf "%.1f", kb * 1024 / (n + e) }')
  nxs="-" ratio="-"
  case " $nx_sizes " in
  *" $n "*)
    read -r nxs _ < <(measure python3 bench/networkx_measure.py "$graph" "$work/networkx-$n.tsv")
    ratio=$(awk -v a="$nxs" -v b="$ys" 'BEGIN { printf "%.1fx", a / (b > 0 ? b : 0.01) }')
    same_partition "$work/yelmora-$n.tsv" "$work/networkx-$n.tsv" ||
      { echo "run-end-to-end.sh: yelmora and networkx disagree at $n nodes" >&2; exit 1; }
    ;;
  esac
  printf "%10s %10s | %9s %9.0f %10s | %10s %8s\n" "$n" "$edges" "$ys" "$(echo "$ykb / 1024" | bc -l)" \
    "$per" "$nxs" "$ratio"
done
