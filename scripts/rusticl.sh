#!/usr/bin/env bash
# Runs the kernel agreement tests and the pipeline tests, in both kernel
# shapes, then the whole program once (quarvo_x_whole_run: "Bars 1080p59.94"
# with its picture, waveforms and scope, a still, stop, close), on Mesa's
# OpenCL (rusticl on llvmpipe): like GPU drivers it builds kernels through
# SPIR-V and submits work only when a queue is flushed, which PoCL hides. Its
# own answers are taken as a user meets them, with nothing preloaded: the
# renderer defends itself against those of Mesa 22.3 (a kernel's group size
# from its declared group, waits on events rather than on clFinish). A run
# that hangs is stopped and fails, as does any failed test.
# Usage: rusticl.sh BUILD_DIR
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
# Far longer than a test run takes (a few minutes), short of holding CI for long.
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

start=$SECONDS
status=0
# The kernel source is read from the staged bin/. One run at a time: each
# takes every core.
cd "$build/stage"
for shape in cpu gpu; do
  for program in quarvo_kernel_tests renderer_pipeline_test; do
    name=$program-$shape
    QRW_RENDERER_KERNEL_SHAPE=$shape run "$name" "$build/tests/renderer/$program" || status=1
    echo "== rusticl: $(cat "$logs/$name.summary")"
  done
done

# The installed program as a user starts it, on a home of its own; its steps
# take some 20 s, each bounded by the driver.
home=$logs/home
mkdir -p "$home"
limit=300 run whole-program env QT_QPA_PLATFORM=xcb TZ=UTC HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_DOCUMENTS_DIR="$home/Documents" \
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/stage/quarvo_x_whole_run" \
  --stills "$home/Documents/Quarvo/stills" --shots "$logs/x_shots" --workdir "$build/stage" \
  -- "$build/stage/quarvo" || status=1
echo "== rusticl: $(cat "$logs/whole-program.summary")"
echo "== rusticl: all runs $((SECONDS - start)) s"
exit $status
