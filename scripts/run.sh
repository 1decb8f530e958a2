#!/usr/bin/env bash
# Sets up and builds Quarvo (scripts/setup.sh), then starts it from its
# installation folder, build/stage/, with the stand-in NDI runtime staged
# there. The renderer may use the CPU (PoCL) when no GPU is present. It shows
# on the current X display; without one it starts a virtual display (Xvfb) of
# its own, which nobody sees, so set DISPLAY to watch.
#   scripts/run.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}

"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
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
