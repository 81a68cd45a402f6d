#!/usr/bin/env bash
# The interactive page's checks: the committed viewer bundle must be what
# viewer/src builds (scripts/build-viewer.sh --check), then the pages that the
# command writes are opened from disk in headless Chromium (Debian's, or
# CHROMIUM) and driven through playwright-core (viewer/test/page.test.mjs).
#
# Usage: scripts/check-viewer.sh [BUILD]   (default build/dev; the command and
#        bench's generate-graph are built there first when out of date)
#   VIEWER_SCREENSHOT=FILE keeps the two-cycles page's screenshot as FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/dev}

echo "== viewer: the page's bundle, and its pages in headless Chromium"
scripts/build-viewer.sh --check
cmake --build "$build" --target yelmora generate-graph >/dev/null
cd viewer
YELMORA="$root/$build/bin/yelmora" GENERATE_GRAPH="$root/$build/bin/generate-graph" \
  EXAMPLES="$root/examples" node --test --test-reporter=spec test/page.test.mjs
