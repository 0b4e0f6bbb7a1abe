#!/bin/sh
# The long runs of the node exchange's tests, by hand (make test runs the
# short ones): the kill test with MULTINODE_SCALE times its messages and
# kills, and sixteen senders with a fetcher on one machine and on the model
# of a network file system, each repeated RUNS times. Prints one line per
# test: runs passed and the time a run took.
#   tests/multinode/soak.sh [RUNS] [SCALE]     (defaults 20 and 5)
# Build first (make build); BUILD=dir picks another build tree.
set -u
RUNS=${1:-20}
SCALE=${2:-5}
BUILD=${BUILD:-build}
BIN="$BUILD/tests/multinode/multinode_e2e_test"
[ -x "$BIN" ] || { echo "soak.sh: $BIN not built (make build)" >&2; exit 2; }
failed=0
for test in KilledFetchersLoseNothing SixteenSendersAndAFetcher SixteenSendersAndAFetcherOnANetworkFileSystem \
            OwnRosterE2E.ThreeDoorsOnANetworkFileSystem; do
  case $test in *.*) filter=$test ;; *) filter="MultiNodeE2E.$test" ;; esac
  log=$(mktemp)
  MULTINODE_SCALE=$SCALE "$BIN" --gtest_filter="$filter" --gtest_repeat="$RUNS" >"$log" 2>&1
  passed=$(grep -c "^\[       OK \] $filter" "$log")
  ms=$(sed -n "s/^\[       OK \] $filter (\([0-9]*\) ms)$/\1/p" "$log" | sort -n | awk '{a[NR]=$1} END {if (NR) printf "%d", a[int((NR+1)/2)]; else printf "-"}')
  echo "$filter: $passed of $RUNS passed, median $ms ms a run"
  if [ "$passed" -ne "$RUNS" ]; then
    failed=1
    grep -m 20 -A3 "Failure" "$log"
  fi
  rm -f "$log"
done
exit $failed
