#!/usr/bin/env bash
# Benchmark of the interactive page: draws a mixed graph of N nodes (default
# 10^5) with the release build as .html, then times its first frame in
# headless Chromium (viewer/bench/first-frame.mjs). Not a test: it reports.
#
# Usage: bench/viewer-first-frame.sh [N [BUILD [DRAW-OPTION...]]]
#        (default 100000 build/release; e.g. --max-nodes 100000 to draw it whole)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
n=${1:-100000}
build=${2:-build/release}
shift $(($# < 2 ? $# : 2))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target yelmora generate-graph >/dev/null
(cd viewer && npm ci --no-audit --no-fund --loglevel=error)
"$build/bin/generate-graph" --kind mixed "$n" "$work/mixed.txt"
start=$(date +%s%N)
"$build/bin/yelmora" draw ctc "$work/mixed.txt" -o "$work/mixed.html" --quiet "$@"
echo "yelmora draw: $((($(date +%s%N) - start) / 1000000)) ms to write the page"
(cd viewer && node bench/first-frame.mjs "$work/mixed.html")
