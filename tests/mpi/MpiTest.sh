#!/usr/bin/env bash
# yelmora-mpi against yelmora run: byte-identical TSV for P = 1..4 on every
# edge-list example and on generated graphs, plain, compressed and on standard
# input, over shared memory and over TCP on loopback, in rounds of a few
# bytes, with searches finished on one rank at once or never, on files
# smaller than the rank count or with lines longer than a rank's range, the
# same error text and exit status for a refused line, and an output left
# alone by a failed run.
# Usage: MpiTest.sh YELMORA YELMORA_MPI EXAMPLES_DIR
set -euo pipefail
yelmora=$1
mpi=$2
examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure="Connected Tree Component"
# Under the sanitizers: Open MPI's allocations in the components it unloads
# are reported as leaks of unknown modules, which no suppression can name;
# other faults still fail the ranks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
failures=0

# Open MPI refuses to start as root unless told; a container's root is a
# user like any other here.
as_root=()
[ "$(id -u)" -ne 0 ] || as_root=(--allow-run-as-root)
# mpirun's choice of transport; empty: Open MPI's own (shared memory here).
transport=()
# -q where a run is meant to fail: mpirun then adds nothing to the command's
# error line (as docs/mpi.md advises).
quiet=()

# ranks P ARGS...: yelmora-mpi on P ranks. Every mpirun gets a session
# directory of its own, since the runs go side by side and Open MPI's
# directories in one shared temporary folder collide.
ranks() {
  local p=$1 session
  shift
  session=$(mktemp -d "$work/session.XXXXXX")
  TMPDIR="$session" mpirun "${as_root[@]}" "${transport[@]}" "${quiet[@]}" --oversubscribe \
    -np "$p" "$mpi" "$@"
}

# fail_run NAME P STDERR_FILE: names what went wrong in a failed run: the
# command's own error line, or mpirun's when it never started the ranks.
fail_run() {
  local name=$1 p=$2 err=$3
  if grep -q '^yelmora' "$err"; then
    echo "FAIL: $name with $p ranks: $(grep -m1 '^yelmora' "$err")"
  else
    echo "FAIL: mpirun did not start: $name with $p ranks:"
    head -5 "$err"
  fi
  failures=$((failures + 1))
}

# A launcher that cannot start one rank fails every case below for the same
# reason: say it once.
if ! ranks 1 --help >"$work/start.out" 2>"$work/start.err"; then
  echo "FAIL: mpirun did not start:"
  head -20 "$work/start.err"
  exit 1
fi

# compare NAME FILE [options...]: the values for every P. The ranks' runs
# go side by side: starting mpirun, not the work, takes most of their time.
# FILE "-" is read from standard input, NAME's file (in the work folder) fed in.
compare() {
  local name=$1 file=$2 p
  shift 2
  local feed=/dev/null
  [ "$file" != - ] || feed="$work/$name"
  "$yelmora" run "$measure" "$file" -o "$work/expected.tsv" -q "$@" <"$feed"
  local pids=()
  for p in 1 2 3 4; do
    ranks "$p" run "$measure" "$file" -o "$work/got.$p.tsv" -q "$@" <"$feed" \
      2>"$work/run.$p.err" &
    pids+=($!)
  done
  for p in 1 2 3 4; do
    if ! wait "${pids[$((p - 1))]}"; then
      fail_run "$name" "$p" "$work/run.$p.err"
    elif ! cmp -s "$work/expected.tsv" "$work/got.$p.tsv"; then
      echo "FAIL: $name with $p ranks differs from yelmora run"
      diff "$work/expected.tsv" "$work/got.$p.tsv" | head -5 || true
      failures=$((failures + 1))
    fi
  done
}

# refused NAME FILE [options...]: the same one error line and a failed status
# for every P, and the output file left as it was. The line leaves out the
# hints that name options yelmora-mpi has not (it reads edge lists and writes
# tsv only).
refused() {
  local name=$1 file=$2 status=0 p quiet=(-q)
  shift 2
  "$yelmora" run "$measure" "$file" -o "$work/out.tsv" -q "$@" 2>"$work/command.err" || status=$?
  sed -E 's/; (if the file is in another format, name it with --input-format, e\.g\. --input-format [a-z]+|use --output-format csv, json or graphml)$//' \
    "$work/command.err" >"$work/expected.err"
  [ "$status" != 0 ] || { echo "FAIL: $name: yelmora run accepts it"; failures=$((failures + 1)); }
  local pids=()
  for p in 1 2 3 4; do
    echo keep >"$work/out.$p.tsv"
    ranks "$p" run "$measure" "$file" -o "$work/out.$p.tsv" -q "$@" 2>"$work/mpirun.$p.err" &
    pids+=($!)
  done
  for p in 1 2 3 4; do
    local got=0
    wait "${pids[$((p - 1))]}" || got=$?
    # mpirun -q leaves out its own account of the failed job, but Open MPI's
    # event library may still warn under load: the command's lines are
    # compared.
    grep '^yelmora' "$work/mpirun.$p.err" >"$work/got.err" || true
    if ! grep -q '^yelmora' "$work/got.err"; then
      fail_run "$name" "$p" "$work/mpirun.$p.err"
    elif [ "$got" != "$status" ] || ! cmp -s "$work/expected.err" "$work/got.err" ||
      [ "$(cat "$work/out.$p.tsv")" != keep ] || ls "$work/out.$p.tsv".* >/dev/null 2>&1; then
      echo "FAIL: $name with $p ranks: status $got (want $status), stderr:"
      cat "$work/got.err"
      echo "want:"
      cat "$work/expected.err"
      failures=$((failures + 1))
    fi
  done
}

for file in "$examples"/*.txt "$examples"/*.csv; do
  [ -e "$file" ] && compare "$(basename "$file")" "$file"
done

/usr/bin/python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
rng = random.Random(17)

def write(name, lines, prefix=""):
    with open(f"{work}/{name}", "w", newline="") as f:
        f.write(prefix)
        for line in lines:
            f.write(line + "\n")

def mixed(n):
    # cycles with trees and paths hanging off them, lone trees, isolated
    # nodes, loops and parallel edges, in a shuffled edge order
    edges, nxt = [], 0
    def new():
        nonlocal nxt
        nxt += 1
        return nxt - 1
    while nxt < n:
        kind = rng.random()
        if kind < 0.4:
            cycle = [new() for _ in range(rng.randint(1, 6))]
            for i, u in enumerate(cycle):
                edges.append((u, cycle[(i + 1) % len(cycle)]))
            for _ in range(rng.randint(0, 8)):
                at = rng.choice(cycle)
                for _ in range(rng.randint(1, 30)):
                    v = new()
                    edges.append((at, v))
                    at = v if rng.random() < 0.7 else at
        elif kind < 0.7:
            tree = [new()]
            for _ in range(rng.randint(0, 20)):
                v = new()
                edges.append((rng.choice(tree), v))
                tree.append(v)
        elif kind < 0.85:
            u, v = new(), new()
            edges += [(u, v), (u, v)]
            edges.append((v, new()))
        else:
            edges.append((new(), None))
    rng.shuffle(edges)
    names = list(range(nxt))
    rng.shuffle(names)
    return [f"n{names[u]}" if v is None else f"n{names[u]} n{names[v]}" for u, v in edges]

write("mixed.txt", mixed(3000))
write("mixed-small.txt", mixed(40))
write("path.txt", [f"{i} {i + 1}" for i in range(5000)])
order = list(range(3000))
rng.shuffle(order)
write("path-shuffled.txt", [f"p{order[i]}\tp{order[i + 1]}" for i in range(2999)])
write("star.txt", [f"hub {i}" for i in range(2000)] + ["hub hub"])
write("gnm.txt", [f"{rng.randrange(1500)} {rng.randrange(1500)}" for _ in range(1600)])
# Every component has a node in each quarter of the file.
write("straddle.txt", [f"c{k % 7}_{k // 7} c{k % 7}_{k // 7 + 1}" for k in range(7 * 400)]
      + [f"c{j}_0 c{j}_400" for j in range(0, 7, 2)])
write("two-lines.txt", ["a b", "b c"])
write("one-line.txt", ["x x"])
write("comments-only.txt", ["# nothing", "", "% here"])
open(f"{work}/empty.txt", "w").close()
write("bom-header.csv", ["source,target,weight", '"a, b",c,1', 'c,"say ""hi""",2',
                         "", "# comment", "c,d,3", "d,\"a, b\",4", "e,,5"], prefix="\ufeff")
write("pandas.csv", [",from,to"] + [f"{i},{rng.randrange(50)},{rng.randrange(50)}" for i in range(200)])
write("crlf.txt", [f"{i} {(i * 7) % 300}\r" for i in range(300)])
lines = [f"{i} {i + 1}" for i in range(999)]
write("bad-late.txt", lines[:900] + ["<graph>"] + lines[900:])
write("bad-two.txt", lines[:100] + ["a -> b"] + lines[100:800] + ["graph ["] + lines[800:])
write("bad-quote.csv", ["a,b"] * 500 + ['c,"d'] + ["e,f"] * 10)
write("bad-header.csv", ["name,weight,colour", "a,1,red"])
write("tab-label.csv", ["a,b", '"x\ty",c'])
# A file of fewer bytes than ranks; a first line longer than a rank's range;
# ranges that start and end inside one comment, so that they hold no line.
write("tiny.txt", ["a"])
write("long-line.txt", ["x" * 6000 + " " + "y" * 6000, "y" * 6000 + " z", "z w", "w z"])
write("empty-ranges.txt", ["a b", "# " + "-" * 20000, "b c", "c a", "c d"])
# One node with most of the edge ends: shares of the ids balanced by their
# ends leave whole shares empty.
write("loops-hub.txt", ["h h"] * 3000 + [f"h {i}" for i in range(200)] + ["1 2", "2 3"])
PY

for name in mixed mixed-small path path-shuffled star gnm straddle two-lines one-line \
  comments-only empty crlf tiny long-line empty-ranges loops-hub; do
  compare "$name" "$work/$name.txt"
done
compare bom-header "$work/bom-header.csv"
compare pandas "$work/pandas.csv"
compare no-header "$work/pandas.csv" --no-header
compare columns "$work/pandas.csv" --columns to,from
for name in bad-late.txt bad-two.txt bad-quote.csv tab-label.csv missing.txt; do
  refused "$name" "$work/$name"
done
refused bad-header "$work/bad-header.csv" --header
refused directory "$work"

# Compressed input and standard input: rank 0 reads them whole and hands the
# ranges out. A byte-order mark inside the compressed text, a multi-member
# gzip file, and a refused line keep the single reader's rules and numbers.
gzip -c "$work/mixed.txt" >"$work/mixed.txt.gz"
gzip -c "$work/bom-header.csv" >"$work/bom-header.csv.gz"
{ gzip -c "$work/path.txt"; gzip -c "$work/star.txt"; } >"$work/members.gz"
bzip2 -c "$work/gnm.txt" >"$work/gnm.txt.bz2"
xz -c "$work/straddle.txt" >"$work/straddle.txt.xz"
zstd -q -c "$work/path-shuffled.txt" >"$work/path-shuffled.txt.zst"
gzip -c "$work/empty.txt" >"$work/empty.txt.gz"
gzip -c "$work/bad-two.txt" >"$work/bad-two.txt.gz"
head -c 2000 "$work/mixed.txt.gz" >"$work/truncated.gz"
for name in mixed.txt.gz bom-header.csv.gz members.gz gnm.txt.bz2 straddle.txt.xz \
  path-shuffled.txt.zst empty.txt.gz; do
  compare "$name" "$work/$name"
done
compare pandas.csv - --columns to,from
compare mixed.txt.gz -
for name in bad-two.txt.gz truncated.gz; do
  refused "$name" "$work/$name"
done

# Rounds of at most 64 bytes a rank receives: the labels, their ids and the
# edge ends go in many rounds each (numbers, names, quoted names, one rank
# reading for all), and give the same bytes.
export YELMORA_MPI_ROUND_BYTES=64
for name in mixed.txt path-shuffled.txt gnm.txt straddle.txt bom-header.csv loops-hub.txt \
  mixed.txt.gz; do
  compare "$name in small rounds" "$work/$name"
done
unset YELMORA_MPI_ROUND_BYTES

# Every search finished on rank 0 from its first round, at some round in
# between (where a label's bearers and the edges that join it to another
# label lie on different ranks), and never: the same bytes as the rounds to
# the end.
for below in 18446744073709551615 2000 300 40 0; do
  export YELMORA_MPI_GATHER_BELOW=$below
  for name in mixed.txt mixed-small.txt path.txt path-shuffled.txt star.txt gnm.txt \
    straddle.txt two-lines.txt empty.txt empty-ranges.txt loops-hub.txt; do
    compare "$name gathered below $below" "$work/$name"
  done
done
unset YELMORA_MPI_GATHER_BELOW

# Over TCP on loopback, as ranks on different machines talk: the same bytes.
# Open MPI leaves loopback out of TCP unless told.
transport=(--mca btl tcp,self --mca btl_tcp_if_include lo --mca oob_tcp_if_include lo)
compare "straddle.txt over TCP" "$work/straddle.txt"
compare "mixed.txt.gz over TCP" "$work/mixed.txt.gz"
transport=()

# Standard output gives the same bytes.
"$yelmora" run "$measure" "$work/mixed.txt" -o - -q >"$work/expected.tsv"
ranks 3 run "$measure" "$work/mixed.txt" -o - -q >"$work/got.tsv" 2>"$work/stdout.err" ||
  fail_run "standard output" 3 "$work/stdout.err"
cmp -s "$work/expected.tsv" "$work/got.tsv" || {
  echo "FAIL: standard output differs"
  failures=$((failures + 1))
}

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all outputs identical"
