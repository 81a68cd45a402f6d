#!/usr/bin/env bash
# yelmora-mpi finds a measure's name as yelmora run does: the same values for
# every way of naming "Connected Tree Component", and the same error line and
# exit status for a name that fits no measure or several.
# Usage: MpiNamesTest.sh YELMORA YELMORA_MPI EXAMPLES_DIR
set -euo pipefail
yelmora=$1
mpi=$2
graph=$3/two-cycles.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
failures=0

# As MpiTest.sh starts them: as root only when told, a session directory of
# each run's own.
as_root=()
[ "$(id -u)" -ne 0 ] || as_root=(--allow-run-as-root)
ranks() {
  local session
  session=$(mktemp -d "$work/session.XXXXXX")
  TMPDIR="$session" mpirun "${as_root[@]}" --oversubscribe -np 2 "$mpi" "$@"
}

"$yelmora" run "Connected Tree Component" "$graph" -q >"$work/expected.tsv"
for query in ctc CTC "connected tree component" "connected t"; do
  ranks run "$query" "$graph" -o - -q >"$work/got.tsv"
  cmp -s "$work/expected.tsv" "$work/got.tsv" || {
    echo "FAIL: \"$query\": not the values of yelmora run"
    failures=$((failures + 1))
  }
done

for query in connected PageRank ""; do
  want=0 got=0
  "$yelmora" run "$query" "$graph" -q >/dev/null 2>"$work/expected.err" || want=$?
  ranks run "$query" "$graph" -o - -q >/dev/null 2>"$work/mpirun.err" || got=$?
  grep '^yelmora' "$work/mpirun.err" >"$work/got.err" || true
  if [ "$got" != "$want" ] || ! cmp -s "$work/expected.err" "$work/got.err"; then
    echo "FAIL: \"$query\": status $got (want $want), stderr:"
    cat "$work/got.err"
    echo "want:"
    cat "$work/expected.err"
    failures=$((failures + 1))
  fi
done

[ "$failures" = 0 ] && echo "all names found as yelmora run finds them"
exit $((failures != 0))
