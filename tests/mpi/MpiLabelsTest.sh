#!/usr/bin/env bash
# The ways a label travels to the rank that numbers it, against yelmora run:
# small numbers, numbers too large for a 32-bit quotient or for the owner's
# array, numbers written otherwise ("07", "+7", 19 digits), names, quoted
# names, rows of one label; nodes first seen only late in the file; pieces
# of a range read in many rounds, with a refused line in a later piece and
# the first fault of the file on another rank than the last. Byte-identical
# TSV, or the same error line and status, for P = 1..4.
# Usage: MpiLabelsTest.sh YELMORA YELMORA_MPI
set -euo pipefail
yelmora=$1
mpi=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure="Connected Tree Component"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
failures=0

# As MpiTest.sh starts them: as root only when told, a session directory of
# each run's own.
as_root=()
[ "$(id -u)" -ne 0 ] || as_root=(--allow-run-as-root)
ranks() {
  local p=$1 session
  shift
  session=$(mktemp -d "$work/session.XXXXXX")
  TMPDIR="$session" mpirun "${as_root[@]}" -q --oversubscribe -np "$p" "$mpi" "$@"
}

# check NAME FILE: the values, or the error line and status, of yelmora run
# for every P; an output file left alone by a failed run.
check() {
  local name=$1 file=$2 want=0 p
  "$yelmora" run "$measure" "$file" -o "$work/expected.tsv" -q 2>"$work/command.err" || want=$?
  # Less the hint of an option that yelmora-mpi has not (it reads edge
  # lists only).
  sed -E 's/; if the file is in another format, name it with --input-format, e\.g\. --input-format [a-z]+$//' \
    "$work/command.err" >"$work/expected.err"
  local pids=()
  for p in 1 2 3 4; do
    echo keep >"$work/got.$p.tsv"
    ranks "$p" run "$measure" "$file" -o "$work/got.$p.tsv" -q 2>"$work/run.$p.err" &
    pids+=($!)
  done
  for p in 1 2 3 4; do
    local got=0
    wait "${pids[$((p - 1))]}" || got=$?
    grep '^yelmora' "$work/run.$p.err" >"$work/got.err" || true
    if [ "$want" = 0 ]; then
      if [ "$got" != 0 ]; then
        echo "FAIL: $name with $p ranks: status $got: $(head -3 "$work/run.$p.err")"
        failures=$((failures + 1))
      elif ! cmp -s "$work/expected.tsv" "$work/got.$p.tsv"; then
        echo "FAIL: $name with $p ranks differs from yelmora run"
        diff "$work/expected.tsv" "$work/got.$p.tsv" | head -5 || true
        failures=$((failures + 1))
      fi
    elif [ "$got" != "$want" ] || ! cmp -s "$work/expected.err" "$work/got.err" ||
      [ "$(cat "$work/got.$p.tsv")" != keep ]; then
      echo "FAIL: $name with $p ranks: status $got (want $want), stderr:"
      cat "$work/got.err"
      echo "want:"
      cat "$work/expected.err"
      failures=$((failures + 1))
    fi
  done
}

/usr/bin/python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
rng = random.Random(29)

def write(name, lines):
    with open(f"{work}/{name}", "w", newline="") as f:
        for line in lines:
            f.write(line + "\n")

# Labels of every kind, drawn so that most of them meet several times, on
# edges and on rows of their own.
kinds = [lambda: str(rng.randrange(300)),
         lambda: str(10**9 + rng.randrange(200)),          # past the owner's array
         lambda: str(10**17 + rng.randrange(200)),         # quotient past 32 bits
         lambda: "9" * 18,                                  # the largest plain number
         lambda: str(10**18 + rng.randrange(50)),          # 19 digits: a name
         lambda: "0" + str(rng.randrange(30)),             # "07" is not "7"
         lambda: "+" + str(rng.randrange(30)),
         lambda: "0",
         lambda: "n" + str(rng.randrange(300))]
def label():
    return rng.choice(kinds)()
rows = []
for _ in range(4000):
    rows.append(label() if rng.random() < 0.05 else f"{label()} {label()}")
write("kinds.txt", rows)

# Quoted names with doubled quotes, first seen anywhere in the file.
csv = ["source,target"]
for _ in range(1500):
    a, b = rng.randrange(200), rng.randrange(200)
    csv.append(f'"q ""{a}""",w{b}' if rng.random() < 0.5 else f'w{a},"q ""{b}"""')
write("quoted.csv", csv)

# One label all through the first half, every other node first seen late.
write("late.txt", ["a a"] * 3000 + [f"a {i}" for i in range(500)]
      + [f"{i} {i + 1}" for i in range(500)])

# A refused line far into the file, past many pieces of a range; and two,
# the first one in an early range.
good = [f"{i} {(i * 7) % 900}" for i in range(3000)]
write("bad-late.txt", good[:2950] + ["<graph>"] + good[2950:])
write("bad-two.txt", good[:400] + ["a -> b"] + good[400:2500] + ["graph ["] + good[2500:])
PY

for bytes in "" 64 1; do
  if [ -n "$bytes" ]; then
    export YELMORA_MPI_ROUND_BYTES=$bytes
  fi
  for name in kinds.txt quoted.csv late.txt bad-late.txt bad-two.txt; do
    check "$name${bytes:+ in rounds of $bytes bytes}" "$work/$name"
  done
done

[ "$failures" = 0 ] && echo "all labels numbered as yelmora run numbers them"
exit $((failures != 0))
