#!/usr/bin/env bash
# Runs the kernel agreement tests (every kernel against its CPU reference) and
# one pipeline test through the library's exports on Oclgrind, a strict OpenCL
# 1.2 simulator, with its data-race and API checks on. Any diagnostic in its
# log fails the run, as does any failed test. Usage: oclgrind.sh BUILD_DIR
#
# Oclgrind's own defects, and how the run gets past them without weakening a
# kernel or a check:
# - It cannot create a kernel whose optimised code keeps `restrict`
#   ("llvm.experimental.noalias.scope.decl"): its compiler gets -Drestrict=,
#   which changes no result (restrict only promises that buffers do not
#   overlap, and none do).
# - min(int3, int) and clamp(uint3, uint, uint) come out wrong: the kernels
#   pass vector limits (a cast) wherever a vector meets a scalar limit.
# - Its uninitialised-value check dies on the `freeze` of optimised code and
#   ignores clEnqueueFillBuffer; it works without optimisation but is then far
#   too slow for the waveform kernels, so it runs on the conversions and the
#   looks only (neither reads a filled buffer), with -cl-opt-disable.
# - It takes a local size of 1 where none is given: the kernels whose work
#   depends on the group (the 4:2:2 runs, the false-colour table) are run
#   with explicit groups by the agreement tests as well.
# - It frees its per-thread call records before static objects release their
#   OpenCL handles at exit: QRW_TEST_OCLGRIND=1 makes the test programs end
#   once their results are printed (tests/renderer/oclgrind_exit.cpp).
set -euo pipefail
build=$(cd "${1:?usage: oclgrind.sh BUILD_DIR}" && pwd)
logs=$build/oclgrind
rm -rf "$logs"
mkdir -p "$logs"

# run NAME OCLGRIND_OPTIONS... -- COMMAND...: fails when a test fails, the
# simulator stops or its log holds anything; says so in NAME.summary.
run() {
  local name=$1
  shift
  local options=()
  while [ "$1" != "--" ]; do
    options+=("$1")
    shift
  done
  shift
  local start=$SECONDS failed=0
  if ! QRW_TEST_OCLGRIND=1 QRW_KERNEL_TEST_FRAMES=small \
      oclgrind "${options[@]}" --log "$logs/$name.log" "$@" > "$logs/$name.out" 2>&1; then
    { echo "FAILED: $name (tests failed or the simulator stopped)"; tail -n 40 "$logs/$name.out"; } >> "$logs/$name.summary"
    failed=1
  fi
  if [ -s "$logs/$name.log" ]; then
    { echo "FAILED: $name: Oclgrind reported diagnostics"; head -n 60 "$logs/$name.log"; } >> "$logs/$name.summary"
    failed=1
  fi
  echo "$name: $((SECONDS - start)) s" >> "$logs/$name.summary"
  return $failed
}

# The simulator runs a kernel on about one core, so the runs go side by side.
kernels=$build/tests/renderer/quarvo_kernel_tests
checks=(--data-races --check-api --build-options "-Drestrict=")
names=()
pids=()
for shape in cpu gpu; do
  QRW_RENDERER_KERNEL_SHAPE=$shape run "agreement-$shape" "${checks[@]}" -- "$kernels" \
    --gtest_filter='-ScopeTraces.*' &
  names+=("agreement-$shape") pids+=($!)
  QRW_RENDERER_KERNEL_SHAPE=$shape run "uninitialized-$shape" --uninitialized --check-api \
    --build-options "-cl-opt-disable" -- "$kernels" --gtest_filter='ConvertKernels.*:LookKernels.*' &
  names+=("uninitialized-$shape") pids+=($!)
done
# The library as it ships picks the simulator (it reports the GPU bit among
# others) and renders through its exports; the kernel source is read from the
# staged bin/.
(cd "$build/stage" && run pipeline "${checks[@]}" -- "$build/tests/renderer/renderer_pipeline_test" \
  --gtest_filter='RenderPipeline.maskPeakingAndZebraReachTheKernelsAsTheReferencesTakeThem') &
names+=(pipeline) pids+=($!)

start=$SECONDS
status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
  echo "== oclgrind: $(cat "$logs/${names[$i]}.summary")"
done
echo "== oclgrind: all runs $((SECONDS - start)) s"
exit $status
