#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer + UBSan) and runs
# every fuzz target for a bounded time on a copy of its seed corpus, so the
# committed corpus never changes behind the developer's back.
#
# Usage: scripts/fuzz.sh [-t SECONDS] [TARGET...]
#   -t SECONDS  fuzzing time per target (default 30, or $FUZZ_SECONDS)
#   TARGET      names such as MutableContainerFuzzer; default: every target
#
# Exit status: 0 when no target found anything, 1 on any crash, leak, timeout,
# out-of-memory or sanitizer report (the reproducer is kept under
# build/fuzz/findings/<TARGET>/ and named on the output), 2 on a usage or
# build error. A finding that is fixed becomes a regression input: copy the
# reproducer into fuzz/corpus/<TARGET>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-30}"
while getopts "t:h" opt; do
  case "$opt" in
    t) seconds="$OPTARG" ;;
    h) sed -n '2,15p' "$0"; exit 0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
case "$seconds" in ''|*[!0-9]*) echo "fuzz.sh: -t needs a whole number of seconds" >&2; exit 2 ;; esac

cmake --preset fuzz >/dev/null || exit 2
cmake --build --preset fuzz --target fuzzers || exit 2

bin_dir=build/fuzz/fuzz
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in fuzz/*Fuzzer.cpp; do
    [ -e "$src" ] || continue
    targets+=("$(basename "$src" .cpp)")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz target" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
summary=()
for target in "${targets[@]}"; do
  exe="$bin_dir/$target"
  if [ ! -x "$exe" ]; then
    echo "fuzz.sh: $target was not built" >&2
    exit 2
  fi
  corpus="$work/$target"
  mkdir -p "$corpus"
  seeds=0
  if [ -d "fuzz/corpus/$target" ]; then
    cp -r "fuzz/corpus/$target/." "$corpus/"
    seeds=$(find "fuzz/corpus/$target" -type f | wc -l)
  fi
  findings="build/fuzz/findings/$target"
  mkdir -p "$findings"
  log="$work/$target.log"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  echo "== $target: $seeds seed inputs, ${seconds}s"
  status=0
  "$exe" "$corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  final=$(find "$corpus" -type f | wc -l)
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "== $target: FAILED (exit $status); reproducer(s):"
    ls -1 "$findings" | sed "s|^|   $findings/|"
    failed+=("$target")
    summary+=("$(printf '%-34s FAILED' "$target")")
  else
    summary+=("$(printf '%-34s ok  %6s seeds  %7s corpus  %10s runs  %8s exec/s' \
      "$target" "$seeds" "$final" "${runs:-?}" "${speed:-?}")")
  fi
done

echo "== summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in ${failed[*]}" >&2
  exit 1
fi
