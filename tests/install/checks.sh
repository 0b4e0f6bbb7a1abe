# Sourced by the install scripts: check DESCRIPTION TEST-ARGS... runs the
# test and, when it fails, says so and marks the run failed ($fail).
fail=0
check() {
  what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what"
    fail=1
  fi
}
