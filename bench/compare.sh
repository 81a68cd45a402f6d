#!/usr/bin/env bash
# One table of the "Connected Tree Component" measure beside the practical
# limit and two peers, on the test graph families at several sizes:
#   limit     the yardstick's bare single-threaded implementation (compute_s,
#             and load_s + compute_s)
#   boost     bench/peers/BoostGraphPeer.cpp (Boost.Graph), compute only
#   igraph    bench/peers/IgraphPeer.cpp (igraph C), compute only
#   floor     the yardstick's `floor`: the plug-in's own stripping in its own
#             order, with the costs of its own structures, on bare arrays, one
#             thread; compute_s (x limit) and strip_s (the two stripping
#             passes without the numbering); how close the plug-in can get
#             while it keeps its algorithm. The plug-in's ratio is to it.
#   plug-in   applyPropertyAlgorithm on a root graph (bench/peers/MeasureRun.cpp),
#             with the library's bulk threads at all cores
#   command   `yelmora run` end to end (read, run, write TSV) at 1 thread and
#             at all cores, wall time and peak RSS from /usr/bin/time -v; its
#             yardstick is the limit's load_s plus the floor's compute_s (l+f):
#             reading as the limit reads, then the measure's own algorithm
# Every cell is the median of three runs made in the same pass, alternating
# between the programs. Each program's per-node values are checked against
# the limit's as a partition (the yardstick's `check`). Ratios are to the
# limit's compute_s, the plug-in's (xf) to the floor's compute_s, the
# command's to l+f, all from the same round.
#
# Usage: bench/compare.sh [SIZES] [FAMILIES]
#   SIZES     node counts (default "100000 1000000 10000000")
#   FAMILIES  graph families of the yardstick's generator (default "mixed path gnm")
# Environment: BUILD_DIR (default build/release), YARDSTICK (the folder of the
# built yardstick programs, default ../shared/yardstick/bin beside the
# checkout), WORK_DIR for the graphs and outputs (default a temporary folder,
# removed at the end; graphs already there are reused), ROUNDS (default 3),
# PEERS (default yes; no leaves Boost.Graph and igraph out, for a quicker
# table of the rest).
set -euo pipefail
cd "$(dirname "$0")/.."

sizes="${1:-100000 1000000 10000000}"
families="${2:-mixed path gnm}"
build="${BUILD_DIR:-build/release}"
yard="${YARDSTICK:-../shared/yardstick/bin}"
rounds="${ROUNDS:-3}"
peers="${PEERS:-yes}"
for tool in gen limit floor check; do
  [ -x "$yard/$tool" ] || { echo "compare.sh: $yard/$tool missing (see YARDSTICK)" >&2; exit 2; }
done
if [ ! -f "$build/build.ninja" ]; then
  [ "$build" = build/release ] || { echo "compare.sh: $build is not configured" >&2; exit 2; }
  cmake --preset release >/dev/null
fi
cmake --build "$build" --target yelmora measure-run boost-graph-peer igraph-peer >/dev/null
bin="$build/bin"

work="${WORK_DIR:-}"
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

cores=$(nproc)
threadCounts="1"
if "$bin/yelmora" run --help 2>&1 | grep -q -- --threads; then
  threadCounts="1 $cores"
fi

# The value of "key" in a one-line JSON report.
field() { sed -n "s/.*\"$2\":\([0-9.e+-]*\).*/\1/p" <<<"$1"; }
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs the command once: "SECONDS PEAK_KB".
command_run() {
  local threads=$1 graph=$2 out=$3 log="$work/time.log" extra=()
  [ "$threadCounts" = 1 ] || extra=(--threads "$threads")
  /usr/bin/time -v "$bin/yelmora" run "Connected Tree Component" "$graph" -o "$out" --quiet \
    "${extra[@]}" 2>"$log" >/dev/null || { cat "$log" >&2; return 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                for (i = 1; i <= n; i++) s = s * 60 + t[i]; secs = s }
              /Maximum resident set size/ { kb = $2 }
              END { printf "%.3f %d\n", secs, kb }' "$log"
}

# The command's TSV as a values file in node-id order (labels are the ids),
# with the component counts of the core and the forest.
tsv_to_values() {
  /usr/bin/python3 - "$1" "$2" "$3" "$4" "$5" <<'PY'
import struct, sys
tsv, out, n, core, forest = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
values = [0.0] * n
with open(tsv) as f:
    next(f)
    for line in f:
        label, value = line.rstrip("\n").split("\t")
        values[int(label)] = float(value)
with open(out, "wb") as f:
    f.write(b"CTCVAL01" + struct.pack("<3Q", n, core, forest))
    f.write(struct.pack("<%dd" % n, *values))
PY
}

check_same() {
  "$yard/check" "$1" "$2" | grep -q '^SAME' ||
    { echo "compare.sh: $2 is not the limit's partition" >&2; exit 1; }
}

printf "machine: %s, %s cores, load average %s; medians of %s, alternating\n" "$(uname -m)" \
  "$cores" "$(cut -d' ' -f1-3 /proc/loadavg)" "$rounds"
header="%-6s %9s | %8s %8s %8s | %15s %15s | %15s %8s | %15s |"
printf "$header" family nodes "limit s" "l+c s" "l+f s" "boost s (x)" "igraph s (x)" "floor s (x)" "strip s" \
  "plug-in T=$cores (xf)"
for t in $threadCounts; do printf " %17s %6s" "command T=$t (x)" "B/elt"; done
printf "\n"
for family in $families; do
  for n in $sizes; do
    graph="$work/$family-$n.txt"
    [ -f "$graph" ] || "$yard/gen" "$family" "$n" 1 "$graph" >/dev/null 2>&1
    elements=$(head -1 "$graph" | awk '{ print $3 + $5 }')
    lim_c="" lim_lc="" lim_lf="" boost="" igraph="" floor="" strip="" plugin="" core=0 forest=0
    declare -A cmd_s=() cmd_kb=()
    for ((r = 0; r < rounds; ++r)); do
      out=$("$yard/limit" "$graph" --alg fused --out "$work/limit.val")
      lim_c+=" $(field "$out" compute_s)"
      lim_lc+=" $(awk -v a="$(field "$out" load_s)" -v b="$(field "$out" compute_s)" 'BEGIN { print a + b }')"
      load=$(field "$out" load_s)
      if [ "$peers" != no ]; then
        out=$("$bin/boost-graph-peer" "$graph" "$work/boost.val")
        boost+=" $(field "$out" compute_s)"
        out=$("$bin/igraph-peer" "$graph" "$work/igraph.val")
        igraph+=" $(field "$out" compute_s)"
      fi
      out=$("$yard/floor" "$graph" --out "$work/floor.val")
      floor+=" $(field "$out" compute_s)" strip+=" $(field "$out" strip_s)"
      lim_lf+=" $(awk -v a="$load" -v b="$(field "$out" compute_s)" 'BEGIN { print a + b }')"
      out=$("$bin/measure-run" "$graph" "$work/plugin.val" 1 "$cores")
      plugin+=" $(field "$out" compute_s)"
      core=$(field "$out" core_comps) forest=$(field "$out" forest_comps)
      for t in $threadCounts; do
        read -r s kb < <(command_run "$t" "$graph" "$work/command-$t.tsv")
        cmd_s[$t]+=" $s" cmd_kb[$t]+=" $kb"
      done
    done
    checked="floor plugin"
    [ "$peers" = no ] || checked="boost igraph $checked"
    for v in $checked; do check_same "$work/limit.val" "$work/$v.val"; done
    for t in $threadCounts; do
      tsv_to_values "$work/command-$t.tsv" "$work/command.val" "$(head -1 "$graph" | awk '{ print $3 }')" \
        "$core" "$forest"
      check_same "$work/limit.val" "$work/command.val"
    done
    lc=$(median <<<"$lim_c") llc=$(median <<<"$lim_lc") llf=$(median <<<"$lim_lf")
    fc=$(median <<<"$floor")
    cell() {
      if [ -z "$1" ]; then printf "%15s" -; else
        awk -v s="$1" -v l="$2" 'BEGIN { printf "%7.3f (%5.1fx)", s, s / l }'
      fi
    }
    printf "$header" "$family" "$n" "$(printf %.3f "$lc")" "$(printf %.3f "$llc")" "$(printf %.3f "$llf")" \
      "$(cell "$(median <<<"$boost")" "$lc")" "$(cell "$(median <<<"$igraph")" "$lc")" \
      "$(cell "$fc" "$lc")" "$(printf %.3f "$(median <<<"$strip")")" "$(cell "$(median <<<"$plugin")" "$fc")"
    for t in $threadCounts; do
      kb=$(median <<<"${cmd_kb[$t]}")
      printf " %17s %6.1f" "$(cell "$(median <<<"${cmd_s[$t]}")" "$llf")" \
        "$(awk -v kb="$kb" -v e="$elements" 'BEGIN { print kb * 1024 / e }')"
    done
    printf "\n"
    unset cmd_s cmd_kb
  done
done
