#!/usr/bin/env bash
# Builds the dev preset (debug, assertions, warnings as errors) and runs the
# whole test suite: the C++ and command tests through CTest, then the Python
# module's tests with pytest on the same build.
# Usage: scripts/test.sh [preset]   (dev, asan or release)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
scripts/install-deps.sh --tests
# One test job per core: more only make the slow tests slower.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
cmake --workflow --preset "$preset"

# Exit status 5 is pytest's "no tests collected": a run that checked nothing.
# Under the sanitizers the interpreter itself is not instrumented, so their
# runtimes are preloaded, and its own allocations at exit are not this
# project's leaks.
python=(/usr/bin/python3)
if [ "$preset" = asan ]; then
  python=(env "LD_PRELOAD=$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)"
          ASAN_OPTIONS=detect_leaks=0 /usr/bin/python3)
fi
status=0
YELMORA_BUILD_DIR="build/$preset" "${python[@]}" -m pytest -q python/tests || status=$?
if [ "$status" -eq 5 ]; then
  echo "python: pytest collected no tests" >&2
  exit 1
fi
exit "$status"
