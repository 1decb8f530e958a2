#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/, then runs each one for SECONDS
# from a copy of its seed corpus, with its dictionary when it has one.
# The packed-frame target renders on an OpenCL device (PoCL on the CPU here).
# A crash, a leak, a hang or running out of memory fails the run, and the
# input that caused it is printed as base64 (CI's clone is thrown away):
#   base64 -d > crash.bin <<< '...'; build-fuzz/fuzz/<target> crash.bin
#
#   scripts/fuzz.sh                        every target for 60 s (what CI runs)
#   scripts/fuzz.sh 3600 still_file_fuzzer one target for an hour
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQRW_FUZZ=ON
cmake --build "$root/build-fuzz" -j "$(nproc)" --target qrw_fuzzers

failed=0
for target in "${targets[@]}"; do
  work=$(mktemp -d)
  mkdir "$work/corpus"
  cp -r "$root/fuzz/corpus/$target/." "$work/corpus/"
  args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=25 -rss_limit_mb=2560
        -artifact_prefix="$work/")
  # Inputs large enough to reach the readers' size limits.
  case "$target" in
    still_file_fuzzer|metadata_xml_fuzzer) args+=(-max_len=65536) ;;
  esac
  if [ -f "$root/fuzz/dict/$target.dict" ]; then
    args+=(-dict="$root/fuzz/dict/$target.dict")
  fi
  asan=detect_leaks=1
  # The codec's reader recurses up to 64 deep, and AddressSanitizer keeps
  # the stack of every allocation site it sees until the process ends: with
  # full stacks that store (not a leak; LSan finds none) grew to 1.3 GB in
  # 15 minutes. Short stacks keep it small.
  case "$target" in
    message_codec_fuzzer) asan+=:malloc_context_size=5:quarantine_size_mb=64 ;;
  esac
  # The packed frames are rendered on the CPU's OpenCL device, whose driver
  # keeps allocations of its own until the process ends. Only PoCL is
  # loaded, the driver whose known frames the suppressions name: another
  # driver installed on the machine (Mesa's rusticl leaks at start) is not.
  vendors=()
  if [ -f /etc/OpenCL/vendors/pocl.icd ]; then
    vendors=(OCL_ICD_VENDORS=/etc/OpenCL/vendors/pocl.icd)
  fi
  if env "${vendors[@]}" ASAN_OPTIONS=$asan UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp":print_suppressions=0 QRW_RENDERER_ACCEPT_CPU=1 \
      "$root/build-fuzz/fuzz/$target" "${args[@]}" "$work/corpus" > "$work/log" 2>&1; then
    rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$work/log")
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$work/log")
    echo "fuzz: $target: ${runs:-?} inputs in ${seconds} s, ${rate:-?} inputs per second"
  else
    failed=1
    echo "fuzz: $target FAILED"
    tail -n 80 "$work/log"
    for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/slow-unit-*; do
      [ -f "$artifact" ] || continue
      echo "fuzz: $target reproducer $(basename "$artifact") (base64):"
      base64 -w0 "$artifact"
      echo
    done
  fi
  rm -rf "$work"
done
exit "$failed"
