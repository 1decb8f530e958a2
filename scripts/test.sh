#!/usr/bin/env bash
# Sets up, builds and runs every test: the ordinary build, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer.
# QRW_WERROR=ON turns warnings into errors (CI sets it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
werror=${QRW_WERROR:-OFF}
jobs=$(nproc)

"$root/scripts/setup.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRW_WERROR="$werror"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" -LE slow

"$root/scripts/setup.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQRW_WERROR="$werror" \
  -DQRW_SANITIZE=address,undefined -DQRW_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -LE slow
