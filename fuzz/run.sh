#!/bin/sh
# Runs every fuzz target of a build for a set time each, over its seeds, and
# prints one row per target: runs, seconds, executions a second, inputs in
# its working corpus, findings. New inputs go to <build>/fuzz/corpus/<name>,
# findings (crash-, leak-, timeout- files) to <build>/fuzz/findings/.
#   fuzz/run.sh BUILD_DIR [SECONDS_EACH] [TARGET...]
B=${1:?build dir}
T=${2:-60}
shift 2 2>/dev/null || shift $#
here=$(cd "$(dirname "$0")" && pwd)
targets=$*
[ -n "$targets" ] || targets=$(cd "$here/corpus" && ls)
mkdir -p "$B/fuzz/findings"
status=0
printf '| target | seconds | runs | runs/s | corpus | findings |\n|---|---|---|---|---|---|\n'
for t in $targets; do
  work="$B/fuzz/corpus/$t"
  log="$B/fuzz/$t.log"
  mkdir -p "$work"
  "$B/fuzz/fuzz_$t" -max_total_time="$T" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$B/fuzz/findings/$t-" "$work" "$here/corpus/$t" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  [ -n "$secs" ] || secs=$T
  found=$(ls "$B/fuzz/findings" 2>/dev/null | grep -c "^$t-")
  [ $rc -eq 0 ] || status=1
  printf '| %s | %s | %s | %s | %s | %s |\n' "$t" "$secs" "${runs:-?}" "$(( ${runs:-0} / (secs > 0 ? secs : 1) ))" \
    "$(ls "$work" | wc -l)" "$found"
done
[ $status -eq 0 ] || echo "a target stopped on a finding: see $B/fuzz/*.log and $B/fuzz/findings/"
exit $status
