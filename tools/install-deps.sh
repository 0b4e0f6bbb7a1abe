#!/bin/sh
# Installs the Debian packages the build and the tests need, when run as root
# and something is missing. Without root it only reports what is missing.
#   tools/install-deps.sh        for make test (build, tests, benchmarks)
#   tools/install-deps.sh deb    for make deb (the package's build tools)
#   build:       cmake ninja-build g++ pkg-config libncurses-dev (ncursesw, terminfo)
#   tests:       clang libclang-rt-14-dev (the sanitized build and the fuzz
#                targets), libgtest-dev, libvterm-dev (the terminal emulator
#                the screen tests read through), faketime (minutes in seconds),
#                debhelper (the test that builds the Debian package)
#   benchmarks:  python3 (the table of figures)
#   deb:         dpkg-dev debhelper lintian, the package's Build-Depends
#                (cmake g++ pkg-config libncurses-dev) and those of its
#                build-time tests (libgtest-dev libvterm-dev faketime)
if [ "${1:-}" = deb ]; then
  PKGS="dpkg-dev debhelper lintian
        cmake g++ pkg-config libncurses-dev
        libgtest-dev libvterm-dev faketime"
else
  PKGS="cmake ninja-build g++ pkg-config libncurses-dev
        clang libclang-rt-14-dev libgtest-dev libvterm-dev faketime debhelper
        python3"
fi
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq $missing </dev/null
else
  echo "missing packages (run as root to install):$missing" >&2
fi
