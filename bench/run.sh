#!/bin/sh
# make bench: one table of figures, each beside a baseline measured in the
# same run (bench/table.py), against the build directory given (default
# build). The scripts and programs under bench/*/ give the details of each.
B=${1:-build}
exec python3 "$(dirname "$0")/table.py" "$B"
