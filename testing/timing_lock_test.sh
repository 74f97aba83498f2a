#!/bin/sh
# timing-lock: the wait for the lock does not count against the command's
# own limit; the limit counts from the lock on; listing tests takes no lock.
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'kill "$holder" 2>/dev/null; rm -rf "$tmp"' EXIT
KORVEL_TIMING_LOCK=$tmp/lock
export KORVEL_TIMING_LOCK
fail=0

# Another test holds the lock for 4 s; this one's limit is 2 s and it needs
# none of them once its turn comes.
flock "$KORVEL_TIMING_LOCK" sleep 4 &
holder=$!
sleep 0.5
"$here/timing-lock" 1 sh -c 'echo --gtest_list_tests >/dev/null' --gtest_list_tests ||
  { echo "FAIL: listing waited or failed"; fail=1; }
kill -0 "$holder" 2>/dev/null || { echo "FAIL: the holder was gone before the listing"; fail=1; }
"$here/timing-lock" 2 true || { echo "FAIL: the wait for the lock counted against the limit"; fail=1; }

# A command past its own limit ends with timeout's status, and says so.
"$here/timing-lock" 1 sleep 30 2>"$tmp/err"
status=$?
[ "$status" -eq 124 ] || { echo "FAIL: a command past its limit ended with $status"; fail=1; }
grep -q "ended after its own 1 s" "$tmp/err" || { echo "FAIL: no word of the limit"; fail=1; }

# The command's status passes through, a skip's 77 among them.
"$here/timing-lock" 5 sh -c 'exit 77'
[ "$?" -eq 77 ] || { echo "FAIL: the command's status was lost"; fail=1; }
exit $fail
