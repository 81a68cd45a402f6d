#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the project's sources,
# using the compile commands of a configured build folder, and fails on every
# finding that scripts/tidy-known.txt does not allow. Findings in the project's
# headers are reported through the sources that include them.
#
# Usage: scripts/tidy.sh [-p BUILD] [-j JOBS] [FILE...]
#   -p BUILD  build folder with compile_commands.json, from the tree's root
#             (default build/dev)
#   -j JOBS   clang-tidy processes at once (default: all processors)
#   FILE...   only these sources, e.g. the changed ones:
#             scripts/tidy.sh $(git diff --name-only origin/main -- '*.cpp')
#             (default: every source of the compile database)
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)

build=build/dev
jobs=$(nproc)
while getopts "p:j:" opt; do
  case $opt in
    p) build=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) echo "usage: scripts/tidy.sh [-p BUILD] [-j JOBS] [FILE...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy is not installed (Debian package clang-tidy)" >&2
  exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing: configure $build first" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sources of the tree that the compile database knows, not the ones CMake
# writes into the build folder (the header check's generated units: the
# headers are checked through the sources that include them).
/usr/bin/python3 - "$build/compile_commands.json" "$root" >"$work/sources" <<'EOF'
import json, os, sys
root = sys.argv[2] + os.sep
for f in sorted({os.path.normpath(os.path.join(e["directory"], e["file"]))
                 for e in json.load(open(sys.argv[1]))}):
    if f.startswith(root) and not f.startswith(os.path.join(root, "build") + os.sep):
        print(f[len(root):])
EOF
if [ $# -gt 0 ]; then
  # Named files that this build does not compile (a fuzz target in a dev
  # build, a header, a script) are left out.
  for f in "$@"; do (cd "$caller" && realpath -m --relative-to="$root" "$f"); done |
    grep -Fxf - "$work/sources" >"$work/files" || true
else
  cp "$work/sources" "$work/files"
fi
count=$(wc -l <"$work/files")
if [ "$count" -eq 0 ]; then
  echo "tidy: no C++ source to check"
  exit 0
fi

# One log per source, so that parallel runs do not interleave their lines. A
# run that fails (the source does not compile, clang-tidy crashes) leaves an
# error line of its own. A crash, seen now and then on a loaded machine and
# not again on the same source, is tried once more before it counts.
start=$SECONDS
mkdir "$work/logs"
export tidy build work
# shellcheck disable=SC2016 # the inner shell expands them, once per source
tr '\n' '\0' <"$work/files" | xargs -0 -P "$jobs" -I{} sh -c '
  log="$work/logs/$(printf %s "$1" | tr / _).log"
  status=0
  "$tidy" -p "$build" --quiet "$1" >"$log" 2>&1 || status=$?
  if [ "$status" -ge 128 ]; then
    echo "tidy: clang-tidy crashed on $1 (status $status), trying again" >&2
    status=0
    "$tidy" -p "$build" --quiet "$1" >"$log" 2>&1 || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    [ "$status" -lt 128 ] || tail -n 20 "$log" >&2
    echo "$1:1:1: error: clang-tidy failed with status $status [tidy]" >>"$log"
  fi' sh {}
echo "tidy: $count sources in $((SECONDS - start)) s with $jobs processes"

# One line per distinct finding, "path:line:col: warning: text [check]", with
# paths relative to the tree; a header's findings come once however many
# sources include it.
cat "$work/logs"/*.log |
  grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): ' |
  sed -e "s|^$root/||" | sort -u >"$work/findings" || true

# The allow-list gives "path check count": at most `count` findings of `check`
# in `path`, where `path` may hold `*` (any characters, `/` too) and `count`
# may be `*` (any number); the first line that matches a finding's path and
# check decides. Anything beyond fails the run; so does every error (a source
# that does not compile, check clang-diagnostic-error, or a failed run, check
# tidy) that no line allows.
grep -vE '^[[:space:]]*(#|$)' scripts/tidy-known.txt >"$work/known" || true
awk -v known_file="$work/known" -v full="$([ $# -eq 0 ] && echo 1)" '
  FILENAME == known_file {
    n++; glob[n] = $1; check[n] = $2; count[n] = $3
    pattern[n] = $1
    gsub(/[.+?()|{}^$\[\]]/, "\\\\&", pattern[n])
    gsub(/\*/, ".*", pattern[n])
    pattern[n] = "^" pattern[n] "$"
    next
  }
  {
    path = $0; sub(/:.*/, "", path)
    name = $0; sub(/.*\[/, "", name); sub(/\]$/, "", name)
    key = path " " name
    if (!(key in seen)) { keyPath[key] = path; keyCheck[key] = name }
    seen[key]++
    line[key, seen[key]] = $0
  }
  END {
    for (key in seen) {
      rule = 0
      for (i = 1; i <= n && !rule; i++)
        if (check[i] == keyCheck[key] && keyPath[key] ~ pattern[i]) rule = i
      limit = rule ? count[rule] : 0
      if (limit != "*" && seen[key] > limit + 0) {
        for (i = 1; i <= seen[key]; i++) bad[++nbad] = line[key, i]
        printf "tidy: over the allow-list: %s %d (it allows %d)\n", key, seen[key], limit >"/dev/stderr"
      } else {
        known += seen[key]
        used[rule] += seen[key]
      }
    }
    for (i = 1; i <= n; i++)
      if (full && count[i] != "*" && used[i] < count[i] + 0)
        printf "tidy: %s %s: %d finding(s) left of %d allowed: lower the count in scripts/tidy-known.txt\n", glob[i], check[i], used[i], count[i]
    for (i = 1; i <= nbad; i++) print bad[i] | "sort >&2"
    close("sort >&2")
    printf "tidy: %d new finding(s), %d known\n", nbad, known + 0
    exit nbad > 0
  }' "$work/known" "$work/findings"
