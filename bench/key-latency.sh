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
#                               seconds, in ms a second; with SHOTS, a picture
#                               of the title bar's rates at its end (0: none)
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

# Window points in the default 1280 x 720 window on a 1920 x 1080 screen.
search_at=${SEARCH_AT:-540,132}
row_at=${ROW_AT:-584,224}
kind_at=${KIND_AT:-1065,512}
# Where each case's own effect shows: c a green bar's middle (false colour;
# the legend's slide shifts the picture less than the bar's width), r the
# luma waveform's ramp left of the mask (the worker's render), a the toolbar's
# grid button, kind the ramp's trace between two lines in the third slot's
# first third (red in the RGB parade, white in the YUV parade; the graticule,
# drawn at once by the view, is the same there), timed to the first colour new
# there: the old trace goes at once, before the new kind is rendered.
watch=(--watch "c=430,150,20,20" --watch "r=20,655,80,30" --watch "a=235,42,24,24" --watch "kind+=885,640,70,28")

processor=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
device=$(clinfo 2>/dev/null | grep -m1 -E '^ *Device Name' | sed 's/^ *Device Name *//' || true)
echo "processor: $processor; cores: $(nproc) (program on $cores, X server and poller on $tool_cores); PoCL device: ${device:-?}"

# Clock ticks (user + system) of each of a process's threads, summed by name;
# the UI thread (the process's first) as "ui". The program names its own
# threads: qrw-render the OpenCL driver's workers (they take the name of the
# thread that loaded the driver), qrw-video the video worker (which also
# enqueues and waits for the render), qrw-metadata and qrw-discovery the other
# workers, qrw-raster the host's raster thread; "quarvo" is what is left.
thread_ticks() {
  local pid=$1
  for task in /proc/"$pid"/task/*; do
    # The name stands in brackets and may hold spaces; the times follow it.
    stat=$(cat "$task/stat" 2>/dev/null) || continue
    name=${stat#*(}
    name=${name%)*}
    rest=${stat##*) }
    [ "${task##*/}" = "$pid" ] && name=ui
    set -- $rest
    echo "${name// /_} $((${12} + ${13}))"
  done | awk '{ t[$1] += $2 } END { for (n in t) print n, t[n] }' | sort
}

pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap cleanup EXIT

for source in "${sources[@]}"; do
  home=$(mktemp -d)
  exec 3< <(taskset -c "$tool_cores" Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  read -r -t 20 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$display
  (cd "$stage" && HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=${XDG_CACHE_HOME:-$HOME/.cache} QRW_RENDERER_ACCEPT_CPU=1 QT_QPA_PLATFORM=xcb \
    exec taskset -c "$cores" ./quarvo >"$home/quarvo.out" 2>&1) &
  app_pid=$!
  pids+=("$app_pid")
  run() { taskset -c "$tool_cores" "$tool" --presses "$presses" --cases "${CASES:-c,r,a,kind}" --search-at "$search_at" --row-at "$row_at" \
    --kind-at "$kind_at" "${watch[@]}" "$@"; }
  sleep 4
  run open "$source"
  # The first frames wait for the kernels' build.
  sleep 10
  [ -n "${SHOTS:-}" ] && run shot "$SHOTS/key-latency-${source// /_}.png"
  echo "== $source, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  if [ "${LOAD_SECONDS:-10}" -gt 0 ]; then
    quarvo_pid=$(pgrep -P "$app_pid" -x quarvo || echo "$app_pid")
    before=$(thread_ticks "$quarvo_pid")
    sleep "${LOAD_SECONDS:-10}"
    after=$(thread_ticks "$quarvo_pid")
    [ -n "${SHOTS:-}" ] && run shot "$SHOTS/program-load-${source// /_}.png"
    echo "   processor time, ms a second over ${LOAD_SECONDS:-10} s, by thread name:"
    join -a2 -e0 -o 0,1.2,2.2 <(echo "$before") <(echo "$after") |
      awk -v hz="$(getconf CLK_TCK)" -v s="${LOAD_SECONDS:-10}" \
        'BEGIN { role["ui"] = "UI thread"; role["qrw-render"] = "render (driver workers)"; role["qrw-video"] = "video worker"
                 role["qrw-metadata"] = "metadata worker"; role["qrw-discovery"] = "discovery worker"; role["qrw-raster"] = "raster thread" }
         { ms = ($3 - $2) * 1000 / hz / s; total += ms; printf "     %-20s %8.1f  %s\n", $1, ms, role[$1] }
         END { printf "     %-20s %8.1f\n", "all", total }'
  fi
  run measure
  echo "   load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  exec 3<&-
  pids=()
  rm -rf "$home"
done
