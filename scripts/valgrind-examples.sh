#!/usr/bin/env bash
# Runs the built yelmora command on every graph in examples/ (and on a small
# graph of its own, so that the check never runs on nothing) under valgrind
# memcheck, writing each result in every output format. Any memory error or
# definite/indirect leak fails the run, and so does a run that does not
# succeed.
#
# Usage: scripts/valgrind-examples.sh [BUILD_DIR]
#   BUILD_DIR  a build without sanitizers that holds bin/yelmora (default:
#              build/dev, else build/release); it is not built here.
# Exit status: 0 when every run is clean, 1 otherwise, 2 when the command or
# valgrind is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-}"
if [ -z "$build" ]; then
  for candidate in build/dev build/release; do
    if [ -x "$candidate/bin/yelmora" ]; then
      build="$candidate"
      break
    fi
  done
fi
command="${build:-build/dev}/bin/yelmora"
if [ ! -x "$command" ]; then
  echo "valgrind-examples.sh: $command not found; build the dev or release preset first" >&2
  exit 2
fi
command -v valgrind >/dev/null || { echo "valgrind-examples.sh: valgrind is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A triangle with a tail, a loop, a parallel pair and an isolated node.
printf '0 1\n1 2\n2 0\n2 3\n3 4\n5 5\n6 7\n6 7\n8\n' > "$work/builtin.txt"

inputs=("$work/builtin.txt")
if [ -d examples ]; then
  while IFS= read -r -d '' file; do
    case "$file" in
      *.expected.*) ;; # expected outputs of the golden tests, not graphs
      *.txt|*.edges|*.edgelist|*.el|*.tsv|*.csv|*.graphml) inputs+=("$file") ;;
    esac
  done < <(find examples -maxdepth 1 -type f -print0 | sort -z) # the graphs, not the plug-in template
fi

failed=0
runs=0
check() { # LABEL ARGS...
  local label="$1"
  shift
  local log="$work/valgrind-$runs.log"
  runs=$((runs + 1))
  if valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
      --log-file="$log" "$command" "$@" >"$work/out" 2>"$work/err"; then
    echo "ok    $label"
  else
    echo "FAIL  $label (exit $?)"
    sed 's/^/    /' "$work/err" | head -n 20
    grep -v '^==[0-9]*== *$' "$log" | sed 's/^/    /' | head -n 60
    failed=1
  fi
}

check "plugins" plugins
for input in "${inputs[@]}"; do
  name=$(basename "$input")
  for format in tsv csv json graphml; do
    check "$name -> $format" run "Connected Tree Component" "$input" -q \
      -o "$work/result.$format"
  done
done
check "builtin.txt -> standard output" run "Connected Tree Component" "$work/builtin.txt" -q

if [ "$failed" -ne 0 ]; then
  echo "valgrind-examples.sh: memcheck found problems" >&2
  exit 1
fi
echo "valgrind-examples.sh: $runs runs clean"
