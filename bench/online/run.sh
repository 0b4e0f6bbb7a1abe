#!/bin/sh
# WhoIsOnline CPU time per listing; $1 is the build directory.
exec "${1:-build}/bench/online/online_bench"
