#!/bin/sh
# make install with PREFIX and DESTDIR puts the programs, both manual pages,
# the README and the sample board under DESTDIR/PREFIX and nothing anywhere
# else; the installed door answers --version; the pages format cleanly.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR [EXAMPLES_DIR]
# EXAMPLES_DIR is where this build puts the sample board (PIRAX_EXAMPLESDIR).
set -u
src=$1
build=$2
examples=${3:-share/doc/pirax/sample}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/checks.sh"

run_install() {  # run_install DESTDIR [PREFIX=...]
  dest=$1
  shift
  if ! make -s -C "$src" install-built BUILD="$build" DESTDIR="$dest" "$@" >"$tmp/log" 2>&1; then
    echo "FAIL: make install-built $*"
    cat "$tmp/log"
    exit 1
  fi
}

run_install "$tmp/root" PREFIX=/opt/pirax-test
root=$tmp/root/opt/pirax-test
check "pirax installed and executable" test -x "$root/bin/pirax"
check "piraxcfg installed and executable" test -x "$root/bin/piraxcfg"
check "pirax(1) installed" test -s "$root/share/man/man1/pirax.1"
check "piraxcfg(1) installed" test -s "$root/share/man/man1/piraxcfg.1"
check "README installed as documentation" cmp -s "$src/README.md" "$root/share/doc/pirax/README.md"
check "the sample board installed whole, byte for byte" diff -r "$src/sample" "$root/$examples"
check "nothing written outside DESTDIR" test ! -e /opt/pirax-test
# Exactly these files, nothing more.
(cd "$src/sample" && find . -type f | sed "s|^\./|./opt/pirax-test/$examples/|") >"$tmp/want"
cat >>"$tmp/want" <<LIST
./opt/pirax-test/bin/pirax
./opt/pirax-test/bin/piraxcfg
./opt/pirax-test/share/doc/pirax/README.md
./opt/pirax-test/share/man/man1/pirax.1
./opt/pirax-test/share/man/man1/piraxcfg.1
LIST
sort -o "$tmp/want" "$tmp/want"
(cd "$tmp/root" && find . -type f | sort) >"$tmp/got"
check "installed files are exactly the expected ones: $(diff "$tmp/want" "$tmp/got" | tr '\n' ' ')" cmp -s "$tmp/want" "$tmp/got"

version=$(cd "$tmp" && "$root/bin/pirax" --version)
check "installed pirax --version says 'pirax 4.00' (got '$version')" test "$version" = "pirax 4.00"

if command -v groff >/dev/null 2>&1; then
  for page in pirax.1 piraxcfg.1; do
    warnings=$(groff -man -Tutf8 -ww -z "$root/share/man/man1/$page" 2>&1)
    check "$page formats without warnings: $warnings" test -z "$warnings"
  done
fi

# Without PREFIX the programs go to /usr/local.
run_install "$tmp/default"
check "default PREFIX is /usr/local" test -x "$tmp/default/usr/local/bin/pirax"

[ "$fail" = 0 ] && echo "install test passed"
exit "$fail"
