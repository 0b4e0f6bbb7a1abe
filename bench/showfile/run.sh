#!/bin/sh
# ShowFile of a 4 MiB file beside cat, against the build directory given (default build).
exec "${1:-build}/bench/showfile/showfile_bench"
