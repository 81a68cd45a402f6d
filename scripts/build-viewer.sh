#!/usr/bin/env bash
# Rebuilds viewer/dist/yelmora-viewer.js, the script of the pages that
# `yelmora draw -o PAGE.html` writes: installs the exact packages of
# viewer/package-lock.json with npm ci, then bundles them with esbuild. The
# bundle is committed, so that building the command needs no Node.js.
#
# Usage: scripts/build-viewer.sh [--check]
#   --check  fail when the rebuilt bundle differs from the committed one
set -euo pipefail
cd "$(dirname "$0")/../viewer"

if ! command -v npm >/dev/null; then
  echo "build-viewer: npm is not installed (Debian packages nodejs and npm)" >&2
  exit 1
fi
npm ci --no-audit --no-fund --loglevel=error
if [ "${1:-}" = "--check" ]; then
  committed=$(mktemp)
  trap 'rm -f "$committed"' EXIT
  cp dist/yelmora-viewer.js "$committed"
  node build.mjs
  if ! cmp -s "$committed" dist/yelmora-viewer.js; then
    cp "$committed" dist/yelmora-viewer.js
    echo "build-viewer: viewer/dist/yelmora-viewer.js is not what viewer/src builds;" \
      "run scripts/build-viewer.sh and commit the bundle" >&2
    exit 1
  fi
  echo "build-viewer: the committed bundle is up to date"
else
  node build.mjs
fi
