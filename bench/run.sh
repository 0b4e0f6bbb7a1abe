#!/bin/sh
# Runs every benchmark against the build directory given (default build).
B=${1:-build}
set -e
here=$(dirname "$0")
echo "== session"; python3 "$here/session/session_bench.py" "$B"
echo "== idle at the menu"; python3 "$here/idle/idle_bench.py" "$B"
echo "== SendLine throughput"; "$B/bench/sendline/sendline_bench"
for s in "$here"/*/run.sh; do [ -x "$s" ] && { echo "== $(basename "$(dirname "$s")")"; "$s" "$B"; }; done
exit 0
