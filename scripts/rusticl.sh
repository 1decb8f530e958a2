#!/usr/bin/env bash
# Runs the kernel agreement tests and the pipeline tests, in both kernel
# shapes, on Mesa's OpenCL (rusticl on llvmpipe): like GPU drivers it builds
# kernels through SPIR-V and submits work only when a queue is flushed, which
# PoCL hides. A run that hangs is stopped and fails, as does any failed test.
# Usage: rusticl.sh BUILD_DIR
#
# Its defects, and how the run gets past them without weakening a kernel or
# a check (both in tests/renderer/rusticl_workarounds.c, a library preloaded
# into the test programs):
# - It answers 32, its SIMD width, for CL_KERNEL_WORK_GROUP_SIZE of every
#   kernel, though it runs groups up to the device's limit (1024); the
#   renderer would then refuse the waveform kernels' (1, 256) groups. The
#   library answers the device's limit instead; the agreement tests run the
#   waveform kernels in such groups there and find exact counts.
# - Its clFinish returns while a command of the queue still waits on an event
#   of another queue: the render's read-backs then wrote into the caller's
#   memory after the render had returned (a crash once that memory was
#   freed). The library's clFinish also waits for a marker of the queue.
set -euo pipefail
build=$(cd "${1:?usage: rusticl.sh BUILD_DIR}" && pwd)
logs=$build/rusticl
rm -rf "$logs"
mkdir -p "$logs/vendors"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
for icd in mesa.icd rusticl.icd; do
  $sudo dpkg-divert --quiet --local --rename --divert "/etc/OpenCL/$icd.not-for-tests" --add "/etc/OpenCL/vendors/$icd"
done
bash "$(dirname "${BASH_SOURCE[0]}")/debian-packages.sh" mesa-opencl-icd
echo libRusticlOpenCL.so.1 > "$logs/vendors/rusticl.icd"

# llvmpipe reports a CPU device; the renderer takes one only when asked.
export OCL_ICD_VENDORS=$logs/vendors RUSTICL_ENABLE=llvmpipe QRW_RENDERER_ACCEPT_CPU=1
# Far longer than a run takes (a few minutes), short of holding CI for long.
limit=1200

# run NAME COMMAND...: fails when a test fails or the run hangs; says so in NAME.summary.
run() {
  local name=$1
  shift
  local start=$SECONDS failed=0 status=0
  timeout --kill-after=30 "$limit" "$@" > "$logs/$name.out" 2>&1 || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    { echo "FAILED: $name hung (stopped after $limit s)"; tail -n 40 "$logs/$name.out"; } >> "$logs/$name.summary"
    failed=1
  elif [ "$status" -ne 0 ]; then
    { echo "FAILED: $name (exit $status)"; grep -E '^\[  FAILED|Failure' "$logs/$name.out" | head -n 40;
      tail -n 20 "$logs/$name.out"; } >> "$logs/$name.summary"
    failed=1
  fi
  echo "$name: $((SECONDS - start)) s" >> "$logs/$name.summary"
  return $failed
}

if ! clinfo -l > "$logs/clinfo.out" 2>&1 || ! grep -q llvmpipe "$logs/clinfo.out"; then
  echo "== rusticl: no llvmpipe device"
  cat "$logs/clinfo.out"
  exit 1
fi

workarounds=$build/tests/renderer/libquarvo_rusticl_workarounds.so
start=$SECONDS
status=0
# The kernel source is read from the staged bin/. One run at a time: each
# takes every core.
cd "$build/stage"
for shape in cpu gpu; do
  for program in quarvo_kernel_tests renderer_pipeline_test; do
    name=$program-$shape
    LD_PRELOAD=$workarounds QRW_RENDERER_KERNEL_SHAPE=$shape run "$name" "$build/tests/renderer/$program" || status=1
    echo "== rusticl: $(cat "$logs/$name.summary")"
  done
done
echo "== rusticl: all runs $((SECONDS - start)) s"
exit $status
