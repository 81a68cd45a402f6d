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
caller=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
# The screenshot's name is the caller's, who may stand anywhere.
if [ -n "${VIEWER_SCREENSHOT:-}" ]; then
  case $VIEWER_SCREENSHOT in
    /*) ;;
    *) VIEWER_SCREENSHOT="$caller/$VIEWER_SCREENSHOT" ;;
  esac
  export VIEWER_SCREENSHOT
fi
build=${1:-build/dev}
case $build in
  /*) bin=$build/bin ;;
  *) bin=$root/$build/bin ;;
esac

echo "== viewer: the page's bundle, and its pages in headless Chromium"
scripts/build-viewer.sh --check
cmake --build "$build" --target yelmora generate-graph >/dev/null
cd viewer
YELMORA="$bin/yelmora" GENERATE_GRAPH="$bin/generate-graph" \
  EXAMPLES="$root/examples" node --test test/page.test.mjs
