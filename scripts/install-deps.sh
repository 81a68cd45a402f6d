#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any is missing. Needs root
# (or sudo) only when something has to be installed.
set -euo pipefail

packages=(cmake ninja-build g++ clang pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libcli11-dev libexpat1-dev libxml2-dev libgraphviz-dev zlib1g-dev
          libbz2-dev liblzma-dev libzstd-dev libopenmpi-dev openmpi-bin
          nlohmann-json3-dev)
# --tests: the Python module's build and the libraries its tests compare with
# (scripts/test.sh runs them). --ci: all of that, plus fuzzing, sanitizer
# runtimes for clang, memory checking, formatting and tidy checks, the man
# page, and the command-line tools and Python libraries whose files the
# command's tests read and write.
case "${1:-}" in
  --tests | --ci)
    packages+=(pybind11-dev python3-dev python3-numpy python3-pytest
               python3-networkx python3-igraph python3-scipy) ;;
esac
if [ "${1:-}" = "--ci" ]; then
  packages+=(libfuzzer-14-dev libclang-rt-14-dev valgrind clang-format clang-tidy help2man
             graphviz gzip bzip2 xz-utils zstd python3-graph-tool python3-pandas python3-tqdm)
  # The interactive page's checks: Debian's browser, and Node.js with npm for
  # the bundle and the driver, unless a Node.js is already installed (Debian's
  # npm package would conflict with it).
  packages+=(chromium)
  command -v npm >/dev/null || packages+=(nodejs npm)
  # The pip build and the Debian package (scripts/check-packages.sh).
  packages+=(python3-venv python3-pip python3-setuptools python3-wheel dpkg-dev)
fi

missing=()
for p in "${packages[@]}"; do
  grep -q 'install ok installed' <<<"$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
