#!/usr/bin/env bash
# yelmora-mpi's command line: --version, a usage line that names the command
# and not the path it was started by, -o that may be left out (standard
# output, as for yelmora run), and bad options pointing to the help.
# Usage: MpiUsageTest.sh YELMORA YELMORA_MPI EXAMPLES_DIR
set -euo pipefail
yelmora=$1
mpi=$2
examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
as_root=()
[ "$(id -u)" -ne 0 ] || as_root=(--allow-run-as-root)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
ranks() {
  local p=$1
  shift
  TMPDIR="$work" mpirun -q "${as_root[@]}" --oversubscribe -np "$p" "$mpi" "$@"
}

out=$(ranks 2 --version) || fail "--version exits with $?"
[ "$out" = "yelmora-mpi $("$yelmora" --version | sed 's/^yelmora //')" ] ||
  fail "--version on 2 ranks printed \"$out\""

for args in "--help" "run --help"; do
  # shellcheck disable=SC2086 # the words are the arguments
  help=$(ranks 2 $args) || fail "$args exits with $?"
  usage=$(grep -m1 '^Usage:' <<<"$help")
  case $usage in
    "Usage: yelmora-mpi "*) ;;
    *) fail "$args: the usage line is \"$usage\"" ;;
  esac
  [ "$(grep -c '^Usage:' <<<"$help")" -eq 1 ] || fail "$args: printed once per rank"
done
grep -q -- '-o,--output.*standard output' <<<"$(ranks 1 run --help)" ||
  fail "run --help does not say where the values go without -o"

graph="$examples/two-cycles.txt"
"$yelmora" run "Connected Tree Component" "$graph" -q >"$work/expected.tsv"
for p in 1 3; do
  ranks "$p" run "Connected Tree Component" "$graph" -q >"$work/got.tsv" ||
    fail "without -o on $p ranks: status $?"
  cmp -s "$work/expected.tsv" "$work/got.tsv" || fail "without -o on $p ranks: other values"
done

status=0
ranks 2 run "Connected Tree Component" "$graph" --bogus 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "a bad option exits with $status"
# One line from the command (Open MPI's event library may add warnings of
# its own under load, which are not the job's account of the failure).
if [ "$(grep -vc '^\[warn\] ' "$work/err")" -ne 1 ] ||
  ! grep -q '(see yelmora-mpi --help)$' "$work/err"; then
  fail "a bad option: $(cat "$work/err")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "yelmora-mpi usage: all cases pass"
