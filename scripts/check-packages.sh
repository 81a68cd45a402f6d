#!/usr/bin/env bash
# Checks the two ways users install, as they would do it:
#  - the Debian package: `cpack -G DEB` from a configured build, its Depends
#    compared with what dpkg-shlibdeps finds for its binaries and with the
#    owner of every library they link, `apt-get install ./yelmora_*.deb`, the
#    installed command, completion, Python module and plug-in template (CMake
#    and pkg-config, optimised as the guide says), then purged again;
#  - pip: the source tree built and installed with
#    `pip install --no-build-isolation --no-index .` into a venv of
#    /usr/bin/python3 made with --system-site-packages, imported elsewhere.
# Usage: scripts/check-packages.sh [BUILD]   (default build/release, built)
# Needs root (or sudo) for apt-get; refuses to run when a yelmora package is
# installed already, since it installs and removes one.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build/release}" && pwd)
# apt-get waits for another apt or dpkg rather than failing at once.
apt=(apt-get -y -qq -o DPkg::Lock::Timeout=300)
[ "$(id -u)" -eq 0 ] || apt=(sudo "${apt[@]}")

# The system holds one yelmora package at a time: checks that run side by
# side on one machine take turns.
exec 9>>/run/lock/yelmora-check-packages.lock
flock 9

if grep -q 'installed' <<<"$(dpkg-query -W -f='${Status}' yelmora 2>/dev/null)"; then
  echo "check-packages: a yelmora package is installed already; remove it first" >&2
  exit 1
fi

work=$(mktemp -d)
installed=""
cleanup() {
  if [ -n "$installed" ]; then
    "${apt[@]}" purge yelmora >/dev/null || echo "check-packages: could not remove yelmora" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "check-packages: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(Yelmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
pip_version=$(sed -n 's/^version = "\(.*\)"$/\1/p' pyproject.toml)
if [ -z "$version" ] || [ "$version" != "$pip_version" ]; then
  fail "the version in CMakeLists.txt ($version) and pyproject.toml ($pip_version) differ"
fi

echo "== package: cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/cpack/yelmora_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "cpack made no $(basename "$deb")"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/yelmora ./usr/lib/libyelmora-core.so.4 \
  "./usr/lib/yelmora-4.8/plugins/libconnectedandtreecomponent-${version}.so" \
  ./usr/include/yelmora/PluginSDK.h ./usr/lib/cmake/Yelmora/YelmoraConfig.cmake \
  ./usr/lib/pkgconfig/yelmora.pc ./usr/share/man/man1/yelmora.1 \
  ./usr/share/bash-completion/completions/yelmora ./usr/share/zsh/site-functions/_yelmora \
  ./usr/share/doc/yelmora/copyright ./usr/share/doc/yelmora/writing-a-plugin.md \
  ./usr/share/doc/yelmora/mpi.md ./usr/lib/python3/dist-packages/yelmora/__init__.py; do
  grep -qxF "$file" <<<"$contents" || fail "$(basename "$deb") lacks $file"
done
echo "$(basename "$deb"): $(grep -c -v '/$' <<<"$contents") files"

echo "== package: Depends covers every library its binaries link"
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
mapfile -t elves < <(find "$work/root" -type f -exec sh -c \
  'for f; do [ "$(head -c 4 "$f" | od -An -c | tr -d " ")" = "177ELF" ] && echo "$f"; done' _ {} +)
[ ${#elves[@]} -gt 0 ] || fail "no binaries in the package"
# dpkg-shlibdeps, as a Debian package build runs it; the package's own core
# library is resolved through the shlibs file the package carries.
mkdir -p "$work/shlibdeps/debian"
printf 'Source: yelmora\n\nPackage: yelmora\nArchitecture: any\n' >"$work/shlibdeps/debian/control"
cp "$work/control/shlibs" "$work/shlibdeps/debian/shlibs.local"
shlibdeps=$(cd "$work/shlibdeps" &&
  dpkg-shlibdeps -O -xyelmora -l"$work/root/usr/lib" "${elves[@]}" 2>"$work/shlibdeps.err") ||
  { cat "$work/shlibdeps.err" >&2; fail "dpkg-shlibdeps failed"; }
shlibdeps=${shlibdeps#shlibs:Depends=}
echo "dpkg-shlibdeps: $shlibdeps"
# Every entry dpkg-shlibdeps asks for is in Depends as it is, versions included.
IFS=',' read -ra wanted <<<"$shlibdeps"
IFS=',' read -ra declared <<<"$depends"
declared=("${declared[@]# }")
for entry in "${wanted[@]}"; do
  entry=${entry# }
  grep -qxF "$entry" <<<"$(printf '%s\n' "${declared[@]}")" || fail "Depends lacks \"$entry\""
done
# And independently: the package that owns each library a binary links, found
# on this system by its soname, is named in Depends (or the library is the
# package's own).
mapfile -t sonames < <(for elf in "${elves[@]}"; do
  readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
done | sort -u)
for soname in "${sonames[@]}"; do
  if grep -q "/$soname\$" <<<"$contents"; then
    continue
  fi
  path=$(ldconfig -p | awk -v lib="$soname" '$1 == lib && /x86-64|x86_64/ {print $NF; exit}')
  [ -n "$path" ] || fail "no library $soname on this system"
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n 1 | cut -d: -f1) ||
    owner=$(dpkg -S "$path" | head -n 1 | cut -d: -f1)
  [ -n "$owner" ] || fail "no package owns $path ($soname)"
  grep -qxF "$owner" <<<"$(printf '%s\n' "${declared[@]%% *}")" ||
    fail "$soname comes from $owner, which Depends does not name"
done
echo "the ${#sonames[@]} libraries the ${#elves[@]} binaries link are covered"

echo "== package: apt-get install ./$(basename "$deb")"
cp "$deb" "$work/"
installed=yes
(cd "$work" && "${apt[@]}" --no-install-recommends install "./$(basename "$deb")" >/dev/null)
cd "$work"
/usr/bin/yelmora --version
/usr/bin/yelmora run ctc /usr/share/yelmora/examples/two-cycles.txt |
  diff -u "$root/examples/two-cycles.expected.tsv" -
grep -qF "/usr/lib/yelmora-4.8/plugins/libconnectedandtreecomponent-${version}.so" \
  <<<"$(/usr/bin/yelmora plugins)" ||
  fail "the installed command does not load the installed plug-in"
/usr/bin/yelmora draw ctc /usr/share/yelmora/examples/two-cycles.txt -o "$work/two-cycles.svg" --quiet
grep -q '<svg' "$work/two-cycles.svg" || fail "the installed command drew no SVG"
/usr/bin/python3 "$root/tools/yelmora/tests/completion_test.py" \
  /usr/share/bash-completion/completions/yelmora /usr/bin /usr/share/yelmora/examples/two-cycles.txt
env -u PYTHONPATH /usr/bin/python3 -c '
import yelmora
assert yelmora.__file__ == "/usr/lib/python3/dist-packages/yelmora/__init__.py", yelmora.__file__
values = list(yelmora.run("ctc", [(0, 1), (1, 2), (2, 0)]))
assert values == [0, 0, 0], values
print("python3: import yelmora from", yelmora.__file__)'

echo "== package: the plug-in template, built as the guide says, optimised"
cp -r /usr/share/yelmora/plugin-template "$work/degree"
cmake -S "$work/degree" -B "$work/degree/build" -G Ninja >/dev/null
cmake --build "$work/degree/build" -v >"$work/degree-build.log"
compiles=$(grep -E ' -c .*Degree\.cpp' "$work/degree-build.log")
grep -qE -- ' -O[23s]( |$)' <<<"$compiles" || fail "the template compiled without -O2: $compiles"
/usr/bin/yelmora run Degree /usr/share/yelmora/examples/two-cycles.txt \
  --plugin-path "$work/degree/build/lib/yelmora-4.8/plugins" >"$work/degree.tsv"
[ "$(wc -l <"$work/degree.tsv")" -eq 18 ] || fail "Degree gave no value per node"
[ "$(readlink -f "$(pkg-config --variable=plugindir yelmora)")" = /usr/lib/yelmora-4.8/plugins ] ||
  fail "pkg-config names another plug-in folder: $(pkg-config --variable=plugindir yelmora)"
# shellcheck disable=SC2046 # pkg-config's words are meant to split
c++ -O2 $(pkg-config --cflags yelmora) -fPIC -fvisibility=hidden -fvisibility-inlines-hidden \
  -shared -o "$work/libdegree-${version}.so" "$work/degree/Degree.cpp" $(pkg-config --libs yelmora) \
  -Wl,--version-script="$(pkg-config --variable=exportsmap yelmora)"
/usr/bin/yelmora run Degree /usr/share/yelmora/examples/two-cycles.txt \
  --plugin-path "$work/libdegree-${version}.so" | diff -u "$work/degree.tsv" -

echo "== package: removed again"
cd "$root"
"${apt[@]}" purge yelmora >/dev/null
installed=""
if [ -e /usr/bin/yelmora ] || [ -e /usr/lib/python3/dist-packages/yelmora ]; then
  fail "files left after removing the package"
fi

echo "== pip: install into a venv of /usr/bin/python3, with the system's packages"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
# The tracked files as they are, in a folder of their own, as a fresh clone.
mkdir "$work/src"
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$work/src"
(cd "$work/src" && "$work/venv/bin/python" -m pip install --no-build-isolation --no-index \
  --no-cache-dir --quiet .)
cd "$work"
out=$("$work/venv/bin/python" -c "import yelmora; print(list(yelmora.run('ctc', [(0,1),(1,2),(2,0)])))")
[ "$out" = "[0.0, 0.0, 0.0]" ] || fail "the pip-installed module printed $out"
"$work/venv/bin/python" -c '
import sys, yelmora
from yelmora import _build
assert yelmora.__file__.startswith(sys.prefix), yelmora.__file__
assert _build.INTERPRETER == sys.executable, _build.INTERPRETER
libraries = [plugin["library"] for plugin in yelmora.plugins()]
assert all(library.startswith(sys.prefix) for library in libraries), libraries
print("pip: yelmora", yelmora.__version__, "in", sys.prefix, "with", len(libraries), "plug-ins")'
echo "check-packages: all checks pass"
