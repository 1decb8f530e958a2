#!/usr/bin/env bash
# Sets up Quarvo (scripts/setup.sh) and builds only the program and what it
# loads at run time (the renderer and its kernel file, the NDI runtime, the
# texture plug-in and its host, fonts and documents), then starts it from its
# installation folder, build/stage/. The NDI runtime is the generated one, or
# the file QRW_NDI_RUNTIME names (set it empty to go back to the generated
# one). The renderer may use the CPU (PoCL) when no GPU is present. It shows
# on the current X display; without one it starts a virtual display (Xvfb) of
# its own, which nobody sees, so set DISPLAY to watch. scripts/test.sh builds
# the rest (tests, benchmarks) in the same tree.
#   [QRW_NDI_RUNTIME=/path/to/libndi.so.5] scripts/run.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}

settings=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ -n "${QRW_NDI_RUNTIME:-}" ]; then
  settings+=("-DQRW_NDI_RUNTIME=$(realpath "$QRW_NDI_RUNTIME")")
elif [ -n "${QRW_NDI_RUNTIME+set}" ]; then
  settings+=("-DQRW_NDI_RUNTIME=")
fi
QRW_TARGETS=quarvo "$root/scripts/setup.sh" "$build" "${settings[@]}"
stage="$build/stage"
[ -x "$stage/quarvo" ] || { echo "run.sh: $stage/quarvo was not built" >&2; exit 1; }

export QRW_RENDERER_ACCEPT_CPU=1
export QT_QPA_PLATFORM=xcb
cd "$stage"
if [ -n "${DISPLAY:-}" ]; then
  exec ./quarvo
fi
echo "run.sh: no X display; starting Quarvo on a virtual display (Xvfb)" >&2
exec xvfb-run -a -s "-screen 0 1280x800x24" ./quarvo
