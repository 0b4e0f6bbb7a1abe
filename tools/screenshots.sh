#!/bin/sh
# Makes the README's pictures (docs/screenshots/*.png) from real runs of the
# built programs. Each program runs in a pseudo-terminal read by a terminal
# emulator (libvterm, through tools/screenshots/snap.cpp); at each picture
# the emulator's cells become an ANSI file (CP437 and PC colours), which
# ansilove draws in the PC's own font. Run it again when a screen changes:
#   tools/screenshots.sh
# It needs g++, libvterm-dev and ansilove (installed here when run as root);
# faketime, when present, fixes the clock so the pictures do not change with
# the date. `make test` neither runs it nor needs its packages.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/docs/screenshots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

if ! command -v ansilove >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y ansilove >/dev/null
  else
    echo "screenshots: needs ansilove (apt-get install ansilove)" >&2
    exit 1
  fi
fi

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target pirax piraxcfg >/dev/null
g++ -std=c++20 -O1 "$root/tools/screenshots/snap.cpp" -lvterm -lutil -o "$work/snap"

# Programs start through $work/clock: at a fixed time under faketime.
if command -v faketime >/dev/null 2>&1; then
  printf '#!/bin/sh\nexec faketime "2026-03-14 21:15:00" "$@"\n' >"$work/clock"
else
  printf '#!/bin/sh\nexec "$@"\n' >"$work/clock"
fi
chmod +x "$work/clock"

# snap ROWS... COMMAND: runs COMMAND (in the current directory) with the
# steps on standard input.
snap() {
  env TERM=xterm-256color LC_ALL=C.UTF-8 DOS_CONSOLE=stdio "$work/snap" 80x25 "$work/clock" "$@"
}

# The door in local mode on a copy of the sample board: the sysop is the caller.
cp -r "$root/sample" "$work/board"
(cd "$work/board" && snap "$root/build/pirax" -C PIRAX01.CFG) <<STEPS
wait Continue :
keys \r
wait Make a Choice Now
pause 300
snap $work/menu.ans 23
keys 2
wait Alias
keys n
pause 500
keys Pictures in the README\r
pause 300
keys Hello to everyone who calls after me. The sysop's screen now fits any\r
pause 200
keys terminal, and the configuration editor says when one is too small.\r
pause 200
keys Leave a line for the next caller!
pause 300
snap $work/writing.ans 23
snap $work/sysop.ans
keys \r\r
wait SAVE this Message
keys y
pause 800
keys 1
wait Press < Enter > to Continue
pause 300
snap $work/message.ans 23
keys \rQ
pause 500
STEPS

# The editor on the same board: the node form of node 1.
(cd "$work/board" && snap "$root/build/piraxcfg") <<STEPS
wait Hit Any Key To Continue
keys  pp
wait PIRAX01.CFG
keys \r
pause 300
keys f
wait Configuration Editor
keys \e[B\e[B
pause 300
snap $work/node-form.ans
keys \e
wait Save It?
keys n
pause 300
keys \e\e
STEPS

mkdir -p "$out"
for ans in "$work"/*.ans; do
  name=$(basename "$ans" .ans)
  ansilove -q -o "$out/$name.png" "$ans"
done
ls -l "$out"
