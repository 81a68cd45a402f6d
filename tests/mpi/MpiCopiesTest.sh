#!/usr/bin/env bash
# yelmora-mpi with a copy of the input per rank at the same path (each rank
# in a folder of its own): copies that differ in size or in bytes are refused
# on every rank with one line naming the rank and its host, and no output is
# written; equal copies give the values yelmora run gives.
# Usage: MpiCopiesTest.sh YELMORA YELMORA_MPI
set -euo pipefail
yelmora=$1
mpi=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
measure="Connected Tree Component"
failures=0
mkdir "$work/a" "$work/b"

# Open MPI refuses to start as root unless told.
as_root=()
[ "$(id -u)" -ne 0 ] || as_root=(--allow-run-as-root)

# two: rank 0 reads a/g.txt, rank 1 b/g.txt, both named g.txt; one run at a
# time, with a session directory of its own.
two() {
  local session
  session=$(mktemp -d "$work/session.XXXXXX")
  TMPDIR="$session" mpirun "${as_root[@]}" --oversubscribe \
    -np 1 -wdir "$work/a" "$mpi" run "$measure" g.txt "$@" : \
    -np 1 -wdir "$work/b" "$mpi" run "$measure" g.txt "$@"
}

# differ NAME REASON: the copies of a/ and b/ are refused for REASON.
differ() {
  local status=0
  rm -f "$work/out.tsv"
  two -o "$work/out.tsv" -q 2>"$work/err" || status=$?
  if [ "$status" = 0 ] || [ -e "$work/out.tsv" ] ||
    ! grep -q "^yelmora: error: g.txt: the copy on rank 1 (host $(hostname)) differs from rank 0's: $2" "$work/err"; then
    echo "FAIL: $1: status $status"
    cat "$work/err"
    failures=$((failures + 1))
  fi
}

# A triangle; the other copy two lines longer, then as long but changed.
printf '0 1\n1 2\n2 0\n' >"$work/a/g.txt"
printf '0 1\n1 2\n2 0\n2 3\n3 4\n' >"$work/b/g.txt"
differ "longer copy" "20 bytes where rank 0's has 12"
printf '0 2\n1 2\n2 0\n' >"$work/b/g.txt"
differ "changed copy" "the same size but other bytes"

# Equal copies (a copy made with cp, another modification time) are fine.
cp "$work/a/g.txt" "$work/b/g.txt"
touch -d '2001-01-01' "$work/b/g.txt"
"$yelmora" run "$measure" "$work/a/g.txt" -o "$work/expected.tsv" -q
if ! two -o "$work/got.tsv" -q || ! cmp -s "$work/expected.tsv" "$work/got.tsv"; then
  echo "FAIL: equal copies"
  failures=$((failures + 1))
fi

[ "$failures" = 0 ] && echo "all copy cases passed"
exit "$((failures > 0))"
