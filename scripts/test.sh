#!/usr/bin/env bash
# Sets up, builds and runs every test: the ordinary build (the slow tests too,
# but for the long soaks), then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the ones that cross threads under
# ThreadSanitizer.
# QRW_WERROR=ON turns warnings into errors (CI sets it).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
werror=${QRW_WERROR:-OFF}
jobs=$(nproc)

"$root/scripts/setup.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRW_WERROR="$werror"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" -LE slow
# The slow tests but the ten minutes of source switches, which runs by hand
# (README).
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" -L slow -E 'SwitchingSources'

"$root/scripts/setup.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQRW_WERROR="$werror" \
  -DQRW_SANITIZE=address,undefined -DQRW_BUILD_BENCH=OFF
# The leak check does not follow __tls_get_addr (see QRW_OPENCL_ASAN_ENV in
# tests/CMakeLists.txt, which the tests that render set for themselves).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 \
LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  bash "$root/scripts/ctest-sanitized.sh" "$root/build-asan" -j "$jobs" -LE slow

# The host and the plug-in share pixel memory between the UI thread and the
# raster thread; the core's worker, its inbox and its port, and the capture's
# video worker and its frame window hand frames and messages between threads:
# their tests run once more under ThreadSanitizer. Only their targets are
# built (label tsan). Debian's Qt is not instrumented: reports with a frame in
# Qt's core or GUI library are suppressed (scripts/tsan.supp says why).
# The smooth-scale tests hold the host's reduction to pixels that Qt's
# painter draws on its own pool: that pool's hand-offs are out of the
# sanitizer's sight, so every pixel read is a suppressed report and the
# tests run for many minutes; their arithmetic is checked by the other runs.
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRW_WERROR="$werror" \
  -DQRW_SANITIZE=thread -DQRW_BUILD_BENCH=OFF
cmake --build "$root/build-tsan" -j "$jobs" --target pixel_surface_plugin quarvo_host_codec_tests \
  quarvo_host_tests quarvo_pixel_surface_tests quarvo_core_worker_tests quarvo_video_road_values_tests \
  quarvo_live_road_tests
TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp" \
  ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -L tsan -LE slow -E '^SmoothScale\.'
