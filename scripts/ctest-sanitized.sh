#!/usr/bin/env bash
# Runs ctest in a sanitizer build tree. LeakSanitizer's own tracer now and
# then crashes at the exit of a test process whose every test has passed
# ("Tracer caught signal 11", then "LeakSanitizer has encountered a fatal
# error"): a fault of the sanitizer's thread suspension, not a leak report.
# When every failed test failed only that way, those tests run once more and
# their second run decides. Any other failure fails at once.
#   scripts/ctest-sanitized.sh BUILD-DIR [ctest arguments...]
set -uo pipefail
build=$1
shift

ctest --test-dir "$build" --output-on-failure --test-output-size-failed 4194304 "$@" && exit 0

failed_list="$build/Testing/Temporary/LastTestsFailed.log"
log="$build/Testing/Temporary/LastTest.log"
[ -f "$failed_list" ] && [ -f "$log" ] || exit 1

# Prints the names of the failed tests whose output shows anything but a
# tracer crash after a passing run.
real_failures=$(awk -v failed_list="$failed_list" '
  BEGIN {
    while ((getline line < failed_list) > 0) {
      sub(/^[0-9]+:/, "", line)
      failed[line] = 1
    }
  }
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); out = ""; next }
  /^Output:$/ { reading = 1; next }
  reading && /^<end of output>$/ {
    reading = 0
    if (name in failed) {
      tracer = index(out, "Tracer caught signal") && index(out, "LeakSanitizer has encountered a fatal error")
      passed = index(out, "[  PASSED  ]") && !index(out, "[  FAILED  ]")
      other = index(out, "ERROR: AddressSanitizer") || index(out, "ERROR: LeakSanitizer: detected") ||
              index(out, "runtime error:")
      if (tracer && passed && !other) seen[name] = 1
    }
    next
  }
  reading { out = out "\n" $0; next }
  END { for (name in failed) if (!(name in seen)) print name }
' "$log")

if [ -n "$real_failures" ]; then
  exit 1
fi
echo "Only LeakSanitizer's tracer crashed, after passing runs; running those tests once more:"
sed 's/^[0-9]*:/  /' "$failed_list"
ctest --test-dir "$build" --output-on-failure --rerun-failed
