#!/usr/bin/env bash
# Builds the dev preset (debug, assertions, warnings as errors) and runs the
# whole test suite. Usage: scripts/test.sh [preset]   (dev, asan or release)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --workflow --preset "${1:-dev}"
