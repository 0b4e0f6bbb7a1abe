#!/bin/sh
# What a packager does: a plain Release build (-O3) of the two programs with
# the tests off, on a machine that may have neither GoogleTest nor libvterm.
# It must configure and build without them, treat no warning as an error,
# and both programs must print the project's one version number.
# Usage: release_build_test.sh SOURCE_DIR
set -u
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/checks.sh"

# GoogleTest is hidden from the search and pkg-config looks nowhere, so any
# test dependency left in the programs' configuration fails here.
if ! PKG_CONFIG_LIBDIR="$tmp/none" cmake -S "$src" -B "$tmp/b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPIRAX_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$tmp/log" 2>&1; then
  echo "FAIL: a Release configuration with PIRAX_TESTS=OFF"
  cat "$tmp/log"
  exit 1
fi
if ! cmake --build "$tmp/b" --target pirax piraxcfg -j "${JOBS:-2}" >"$tmp/log" 2>&1; then
  echo "FAIL: the Release build of pirax and piraxcfg"
  cat "$tmp/log"
  exit 1
fi
check "no -Werror in a build that did not ask for it" sh -c "! grep -q -- -Werror '$tmp/b/build.ninja'"
check "no GoogleTest or libvterm on the programs' link lines" \
  sh -c "! grep -E '^ *LINK_LIBRARIES' '$tmp/b/build.ninja' | grep -qiE 'gtest|gmock|vterm'"

want=$(sed -n 's/^project(pirax VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
check "the project version is read from CMakeLists.txt (got '$want')" test -n "$want"
got=$(cd "$tmp" && "$tmp/b/pirax" --version)
check "pirax --version says 'pirax $want' (got '$got')" test "$got" = "pirax $want"
got=$(cd "$tmp" && "$tmp/b/piraxcfg" --version)
check "piraxcfg --version says 'piraxcfg $want' (got '$got')" test "$got" = "piraxcfg $want"

[ $fail = 0 ] && echo "release build: all checks passed"
exit $fail
