#!/usr/bin/env bash
# Key to screen in the whole program, as a user meets it: the installed
# quarvo on an Xvfb display of its own (xcb), a stand-in source opened in the
# source selector, then presses of c (false colour), r (mask), a (alpha grid)
# and a waveform-kind change (the wheel over the third slot's dropdown), each
# timed from the press reaching the X server to the first changed pixel on the
# screen. For each source and case it prints the medians of PRESSES presses:
# first_ms to the first changed pixel anywhere, shown_ms to the first change
# where the case's own effect shows (the boxes below), done_ms until the
# screen stood still again (the legend's slide included). A benchmark: no
# test runs it.
#   bench/key-latency.sh [build-dir or installation folder]
# Environment:
#   PRESSES=16                  presses of each case (on and off in turn)
#   CASES=c,r,a,kind            the cases, in this order
#   CORES=0-7                   taskset list the program runs on
#   TOOL_CORES=14,15            taskset list of the X server, the key presser
#                               and the screen poller (the last two cores)
#   SOURCES="Bars 1080p59.94;Bars 2160p29.97"
#   SHOTS=dir                   where a picture of the window before and after is put
#   LOAD_SECONDS=10             before the presses, the program's processor time
#                               by thread (the UI thread, Qt's pool, the render,
#                               the workers, the raster thread) over that many
#                               seconds, in ms a second, and the shown frames
#                               counted on the screen; with SHOTS, a picture
#                               of the title bar's rates at its end (0: none)
# The start, the source's opening and the reading of processor time are
# bench/quarvo-session.sh's, shared with bench/ffmpeg-compare.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
stage=$build/stage
# An installation folder itself will do too (to compare two builds).
[ -x "$build/quarvo" ] && stage=$build
presses=${PRESSES:-16}
cores=${CORES:-0-7}
tool_cores=${TOOL_CORES:-$(($(nproc) - 2)),$(($(nproc) - 1))}
IFS=';' read -r -a sources <<<"${SOURCES:-Bars 1080p59.94;Bars 2160p29.97}"
tool=$stage/quarvo_key_latency
[ -x "$stage/quarvo" ] && [ -x "$tool" ] || {
  echo "build quarvo and quarvo_key_latency first: cmake --build build --target quarvo quarvo_key_latency" >&2
  exit 2
}

# quarvo_key_latency's points in the default window: the third slot's
# dropdown, and where each case's own effect shows: c a green bar's middle (false colour;
# the legend's slide shifts the picture less than the bar's width), r the
# luma waveform's ramp left of the mask (the worker's render), a the toolbar's
# grid button, kind the ramp's trace between two lines in the third slot's
# first third (red in the RGB parade, white in the YUV parade; the graticule,
# drawn at once by the view, is the same there), timed to the first colour new
# there: the old trace goes at once, before the new kind is rendered.
kind_at=${KIND_AT:-1065,512}
watch=(--watch "c=430,150,20,20" --watch "r=20,655,80,30" --watch "a=235,42,24,24" --watch "kind+=885,640,70,28")

source "$root/bench/quarvo-session.sh"
echo "processor: $(session_processor); cores: $(nproc) (program on $cores, X server and poller on $tool_cores); PoCL device: $(session_device)"
trap session_cleanup EXIT

for source in "${sources[@]}"; do
  run() { session_tool --presses "$presses" --cases "${CASES:-c,r,a,kind}" --kind-at "$kind_at" "${watch[@]}" "$@"; }
  session_start "$source"
  [ -n "${SHOTS:-}" ] && run shot "$SHOTS/key-latency-${source// /_}.png"
  echo "== $source, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  if [ "${LOAD_SECONDS:-10}" -gt 0 ]; then
    session_load "${LOAD_SECONDS:-10}"
    [ -n "${SHOTS:-}" ] && run shot "$SHOTS/program-load-${source// /_}.png"
  fi
  run measure
  echo "   load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  session_stop
done
