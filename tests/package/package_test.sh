#!/bin/sh
# The Debian package as a sysop gets it: built the way make deb builds it
# (tests off, so make test does not run them a third time) from a copy of
# the tree, into a temporary directory; the .deb holds the two programs,
# their manual pages and the documentation and nothing else, installs into
# a throwaway root where both programs answer --version, and leaves nothing
# behind when it is purged. Exits 77 (skipped) without the package tools.
# Usage: package_test.sh SOURCE_DIR
set -u
src=$1
for tool in dpkg-buildpackage dh; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (dpkg-dev and debhelper: tools/install-deps.sh installs them as root)"
    exit 77
  fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$src/tests/install/checks.sh"

version=$(dpkg-parsechangelog -l "$src/debian/changelog" -SVersion)
upstream=${version%-*}
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$tmp/out/pirax_${version}_$arch.deb
if ! DEB_BUILD_OPTIONS="nocheck" JOBS="${JOBS:-2}" "$src/tools/build-deb.sh" "$tmp/out" >"$tmp/log" 2>&1; then
  echo "FAIL: tools/build-deb.sh"
  tail -n 60 "$tmp/log"
  exit 1
fi
for f in "$deb" "$tmp/out/pirax_$version.dsc" "$tmp/out/pirax_${version}_$arch.changes"; do
  check "$(basename "$f") built" test -s "$f"
done
[ "$fail" = 0 ] || exit 1

# The build ran in the copy: nothing of it in the tree or beside it.
left=""
for p in debian/.debhelper debian/pirax debian/tmp debian/files debian/debhelper-build-stamp \
         debian/pirax.substvars obj-*; do
  [ -e "$src/$p" ] && left="$left $p"
done
for p in "$src"/../pirax_"$upstream"*; do
  [ -e "$p" ] && left="$left $p"
done
check "the package build wrote nothing into the source tree or beside it:$left" test -z "$left"

# Contents: every file, with its owner and mode, and no directory that holds none.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' >"$tmp/listing"
(
  echo "-rwxr-xr-x root/root ./usr/bin/pirax"
  echo "-rwxr-xr-x root/root ./usr/bin/piraxcfg"
  for f in man/man1/pirax.1.gz man/man1/piraxcfg.1.gz doc/pirax/README.md.gz \
           doc/pirax/changelog.Debian.gz doc/pirax/copyright; do
    echo "-rw-r--r-- root/root ./usr/share/$f"
  done
  (cd "$src/sample" && find . -type f | sed 's|^\./|-rw-r--r-- root/root ./usr/share/doc/pirax/examples/|')
) | sort >"$tmp/want"
grep -v '^d' "$tmp/listing" | sort >"$tmp/got"
check "the package holds exactly the programs, the manual pages and the docs: $(diff "$tmp/want" "$tmp/got" | grep '^[<>]' | tr '\n' ' ')" \
  cmp -s "$tmp/want" "$tmp/got"
awk '{ print $3 }' "$tmp/want" | while IFS= read -r f; do
  while [ "$f" != . ]; do f=$(dirname "$f"); echo "$f/"; done
done | sed 's|^\./$|./|' | sort -u >"$tmp/wantdirs"
grep '^d' "$tmp/listing" | awk '{ print $3 }' | sort >"$tmp/gotdirs"
check "no directory in the package but those the files need: $(diff "$tmp/wantdirs" "$tmp/gotdirs" | grep '^[<>]' | tr '\n' ' ')" \
  cmp -s "$tmp/wantdirs" "$tmp/gotdirs"
check "the sample board is packaged byte for byte" sh -c "dpkg-deb -x '$deb' '$tmp/x' && diff -r '$src/sample' '$tmp/x/usr/share/doc/pirax/examples'"

# The control data: the version, the run-time libraries found by shlibs
# (terminfo shared, not a copy in the door), no test library, no scripts.
field() { dpkg-deb -f "$deb" "$1"; }
check "Version is $version (got '$(field Version)')" test "$(field Version)" = "$version"
check "the package's upstream version $upstream is the project's" \
  grep -q "^project(pirax VERSION $upstream " "$src/CMakeLists.txt"
depends=$(field Depends)
check "Depends names libc6 and libtinfo6: $depends" sh -c "echo '$depends' | grep -q 'libc6 ' && echo '$depends' | grep -q 'libtinfo6'"
check "Depends names no test library: $depends" sh -c "! echo '$depends' | grep -qiE 'gtest|vterm|faketime'"
dpkg-deb --ctrl-tarfile "$deb" | tar -tf - | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ' >"$tmp/ctrl"
check "no maintainer scripts, so install and removal touch only the package's files (control: $(cat "$tmp/ctrl"))" \
  test "$(cat "$tmp/ctrl")" = "control md5sums "

# Install into a throwaway root with its own dpkg database and log, run both
# programs from there, purge, and look for anything left.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
if [ "$(id -u)" = 0 ]; then
  dpkg_root() { dpkg --root="$root" --log="$tmp/dpkg.log" "$@"; }
elif command -v fakeroot >/dev/null 2>&1; then
  dpkg_root() { fakeroot dpkg --force-not-root --root="$root" --log="$tmp/dpkg.log" "$@"; }
else
  echo "SKIPPED: the install into a throwaway root needs root or fakeroot"
  [ "$fail" = 0 ] && echo "package test passed (without the install)"
  exit "$fail"
fi
if ! dpkg_root --force-depends -i "$deb" >"$tmp/log" 2>&1; then
  echo "FAIL: dpkg --root -i"
  cat "$tmp/log"
  exit 1
fi
got=$(cd "$tmp" && "$root/usr/bin/pirax" --version 2>&1)
check "the installed pirax --version says 'pirax $upstream' (got '$got')" test "$got" = "pirax $upstream"
got=$(cd "$tmp" && "$root/usr/bin/piraxcfg" --version 2>&1)
check "the installed piraxcfg --version says 'piraxcfg $upstream' (got '$got')" test "$got" = "piraxcfg $upstream"
if ! dpkg_root --purge pirax >"$tmp/log" 2>&1; then
  echo "FAIL: dpkg --root --purge"
  cat "$tmp/log"
  exit 1
fi
check "purged: dpkg knows no pirax in the throwaway root" \
  sh -c "! dpkg-query --admindir='$root/var/lib/dpkg' -W -f='\${Status}' pirax 2>/dev/null | grep -q installed"
leftover=$(cd "$root" && find . -mindepth 1 ! -path ./var ! -path ./var/lib ! -path './var/lib/dpkg' ! -path './var/lib/dpkg/*')
check "nothing left behind after the purge: $(echo $leftover)" test -z "$leftover"

# lintian, where it is installed, as make deb runs it.
if command -v lintian >/dev/null 2>&1; then
  if ! lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs \
       "$tmp/out/pirax_${version}_$arch.changes" >"$tmp/log" 2>&1; then
    echo "FAIL: lintian reports an error or a warning"
    cat "$tmp/log"
    fail=1
  fi
else
  echo "lintian is not installed: not run (make deb installs it)"
fi

[ "$fail" = 0 ] && echo "package test passed"
exit "$fail"
