#!/bin/sh
# WhoIsOnline CPU time per listing, in-process and in the built door; $1 is
# the build directory.
B="${1:-build}"
"$B/bench/online/online_bench" || exit 1
exec python3 "$(dirname "$0")/whois_binary.py" "$B"
