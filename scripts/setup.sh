#!/usr/bin/env bash
# Installs the Debian packages that Quarvo needs (only those missing), then
# configures and builds one build tree: every target, or only those listed
# in QRW_TARGETS (separated by spaces). CMAKE_BUILD_PARALLEL_LEVEL sets the
# number of jobs (all cores).
#   scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
shift || true

bash "$root/scripts/debian-packages.sh" "@$root/scripts/packages.txt"
bash "$root/scripts/fetch-assets.sh"
cmake -S "$root" -B "$build" -G Ninja "$@"
targets=()
for target in ${QRW_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
