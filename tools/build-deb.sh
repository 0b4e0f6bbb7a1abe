#!/bin/sh
# Builds the Debian source and binary packages from a copy of this tree, so
# nothing is written into the tree itself: OUTDIR gets the upstream tarball,
# the .dsc, the .deb, the .buildinfo and the .changes, with the unpacked
# build tree beside them in OUTDIR/pirax-VERSION.
#   tools/build-deb.sh [-l] OUTDIR     -l: then run lintian on the result
# DEB_BUILD_OPTIONS is honoured (nocheck: no tests at build time); JOBS sets
# the parallel jobs (default: every core).
set -eu
lint=no
if [ "${1:-}" = -l ]; then
  lint=yes
  shift
fi
[ $# = 1 ] || { echo "usage: $0 [-l] OUTDIR" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd -P)
mkdir -p "$1"
out=$(cd "$1" && pwd)

version=$(dpkg-parsechangelog -l "$src/debian/changelog" -SVersion)
upstream=${version%-*}
project=$(sed -n 's/^project(pirax VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
if [ "$upstream" != "$project" ]; then
  echo "debian/changelog says $version but CMakeLists.txt says $project: add a changelog entry" >&2
  exit 1
fi

# The files of the tree: what git knows or would take, less what it ignores;
# without git, the tree less the build directories.
files=$out/.files
if git -C "$src" rev-parse --show-toplevel >/dev/null 2>&1 &&
   [ "$(git -C "$src" rev-parse --show-toplevel)" = "$src" ]; then
  git -C "$src" ls-files -co --exclude-standard | while IFS= read -r f; do
    if [ -e "$src/$f" ]; then printf '%s\n' "$f"; fi
  done >"$files"
else
  (cd "$src" && find . -path ./.git -prune -o -path './build' -prune -o -path './build-*' -prune \
     -o -path './obj-*' -prune -o -type f -print | sed 's|^\./||') >"$files"
fi

tree=$out/pirax-$upstream
rm -rf "$tree" "$out"/pirax_"$upstream"* "$out"/pirax-dbgsym_"$upstream"*
mkdir "$tree"
(cd "$src" && tar -cf - --verbatim-files-from -T "$files") | (cd "$tree" && tar -xf -)
rm -f "$files"

# The upstream tarball is the tree without debian/, made the same way each
# time: sorted names, root's ownership, the changelog's time.
stamp=$(dpkg-parsechangelog -l "$src/debian/changelog" -STimestamp)
(cd "$out" && tar --sort=name --mtime="@$stamp" --owner=0 --group=0 --numeric-owner \
   --exclude="pirax-$upstream/debian" -cJf "pirax_$upstream.orig.tar.xz" "pirax-$upstream")

profiles=
case " ${DEB_BUILD_OPTIONS:-} " in
  *" nocheck "*) profiles=-Pnocheck ;;
esac
(cd "$tree" && dpkg-buildpackage -us -uc -j"${JOBS:-auto}" $profiles)

changes=$out/pirax_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).changes
echo "built: $(cd "$out" && ls pirax*_"$version"* pirax_"$upstream".orig.tar.xz | tr "\n" " ")"
if [ "$lint" = yes ]; then
  # Informational tags are shown; only an error or a warning fails. The one
  # warning left out asks a first upload to Debian's archive to close its
  # "intent to package" bug: this package is built for boards, not uploaded.
  lintian -I --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$changes"
  echo "lintian: no errors, no warnings"
fi
