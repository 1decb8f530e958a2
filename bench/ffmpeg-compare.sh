#!/usr/bin/env bash
# Two comparisons with FFmpeg, each on the render benchmark's own frames
# (moving UYVY colour bars from bench_renderer_frames, fed as rawvideo
# uyvy422, eight frames looped) at 1080p and 2160p, FFmpeg with as many filter
# threads as the cores it runs on:
#
# scopes: FFmpeg's three scopes (luma waveform, RGB parade, vectorscope) in
#   one filter graph, next to the RenderPipeline benchmark's live case run in
#   the same invocation, both per frame and their ratio, in wall time and in
#   processor time (FFmpeg's user plus system time; the benchmark's
#   process_cpu_ms).
#
# window: what the default 1280 x 720 window draws, next to the whole program
#   as a user runs it. FFmpeg's graph: the picture scaled to the picture
#   view's 745 x 419 (RGBA), the luma waveform, the RGB overlay and the RGB
#   parade (the three slots' default kinds), the vectorscope, each scaled to
#   about its view's size (410 x 180, 410 x 410, RGBA), and false colour over
#   the whole frame (RGBA). The program: the installed quarvo on an Xvfb
#   display of its own with the stand-in source of that size opened in the
#   source selector (bench/quarvo-session.sh, as bench/key-latency.sh runs it),
#   its processor time (all its threads, from /proc) over LOAD_SECONDS divided
#   by the frames the window showed in that time (counted on the screen).
#   Where FFmpeg does not the same work, the difference is in its favour:
#   - it scales the picture in YUV and converts only the view's pixels to
#     RGB; the program converts the whole frame and then reduces it;
#   - it makes the RGB overlay from the parade's three parts (the same
#     pixels as its own overlay display, one waveform pass fewer);
#   - no graticules, labels or window (the program's views draw them) and no
#     frame reception (the program's stand-in source makes and sends frames
#     in its own process; FFmpeg reads a file);
#   - false colour is made every frame by both, shown by neither (it is off
#     by default), and FFmpeg's pseudocolor range1 bands stand for the
#     program's default map;
#   - its waveforms are lowpass traces at the frame's width, scaled to the
#     view; the program's are made at 580 x 256 and drawn at the view's size;
#   - the program's source is the stand-in's bars with a moving box, not the
#     benchmark's frames; both are 8-bit 4:2:2 of the same size and rate.
#   The X server's work (on TOOL_CORES) is in neither figure.
#
#   bench/ffmpeg-compare.sh [build folder] [frames] [runs]
#
# Environment:
#   CORES=0-7            taskset list of FFmpeg, the benchmark and the program
#   TOOL_CORES           of the X server and the frame counter (default the
#                        last two cores)
#   GRAPHS=scopes,window the comparisons, in this order
#   LOAD_SECONDS=10      the program's measured span in each run
#
# FFmpeg's times per frame are the differences of a long and a short run
# divided by the difference of their frame counts, so its start-up is not
# counted; the median of `runs` (default 5) such figures is taken. In the
# window comparison the program's runs (a fresh start each) and FFmpeg's
# alternate, and each side's figure is its median. The build folder
# (default: build) must hold stage/bench_render_pipeline and
# stage/bench_renderer_frames, and for the window comparison stage/quarvo and
# stage/quarvo_key_latency. FFmpeg is installed with apt-get when missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
frames=${2:-240}
runs=${3:-5}
stage="$build/stage"
export QRW_RENDERER_ACCEPT_CPU=${QRW_RENDERER_ACCEPT_CPU:-1}

cores=${CORES:-0-7}
tool_cores=${TOOL_CORES:-$(($(nproc) - 2)),$(($(nproc) - 1))}
load_seconds=${LOAD_SECONDS:-10}
IFS=',' read -r -a graphs <<< "${GRAPHS:-scopes,window}"

for value in "$frames" "$runs" "$load_seconds"; do
  case "$value" in
    ''|*[!0-9]*) echo "frames, runs and LOAD_SECONDS must be whole numbers" >&2; exit 2 ;;
  esac
done
if (( frames < 24 || runs < 1 || load_seconds < 1 )); then
  echo "at least 24 frames (more than the short run of 16), one run and one second" >&2
  exit 2
fi
if ! threads=$(taskset -c "$cores" nproc 2> /dev/null) || ! taskset -c "$tool_cores" true 2> /dev/null; then
  echo "CORES ($cores) and TOOL_CORES ($tool_cores) must be taskset lists of this machine's cores" >&2
  exit 2
fi
needed=(bench_renderer_frames)
for graph in "${graphs[@]}"; do
  case "$graph" in
    scopes) needed+=(bench_render_pipeline) ;;
    window) needed+=(quarvo quarvo_key_latency) ;;
    *) echo "GRAPHS holds scopes and window, not $graph" >&2; exit 2 ;;
  esac
done
for tool in "${needed[@]}"; do
  if [[ ! -x "$stage/$tool" ]]; then
    echo "missing $stage/$tool: build it first (cmake --build build --target $tool)" >&2
    exit 2
  fi
done
packages=()
command -v ffmpeg > /dev/null || packages+=(ffmpeg)
[[ " ${graphs[*]} " != *" window "* ]] || command -v Xvfb > /dev/null || packages+=(xvfb)
if ((${#packages[@]} > 0)); then
  echo "installing ${packages[*]}" >&2
  if [[ $(id -u) -eq 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${packages[@]}" > /dev/null
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${packages[@]}" > /dev/null
  fi
fi

source "$root/bench/quarvo-session.sh"
work=$(mktemp -d)
trap 'session_cleanup; rm -rf "$work"' EXIT
# The benchmark's eight frames, looped.
distinct=8

now() { date +%s.%N; }

# FFmpeg's graph and its outputs, each to the null muxer.
graph_scopes="format=yuv422p,split=3[a][b][c];[a]waveform[wa];[b]waveform=d=parade:c=7[wb];[c]vectorscope=m=color3[vc]"
outputs_scopes=(wa wb vc)
# The view sizes of the default window (the picture view's as drawn; the
# scopes' about theirs). The overlay is the sum of the parade's three parts,
# each holding one plane's trace.
view="scale=410:180:flags=bilinear,format=rgba"
graph_window="format=yuv422p,split=5[p][l][c][v][f];\
[p]scale=745:419:flags=bilinear:in_color_matrix=bt709,format=rgba[picture];\
[l]waveform=c=1:d=overlay,${view}[luma];\
[c]scale=in_color_matrix=bt709,format=gbrp,waveform=c=7:d=parade,split=4[q][r][g][b];\
[r]crop=w=iw/3:h=ih:x=0:y=0[rr];[g]crop=w=iw/3:h=ih:x=iw/3:y=0[gg];[b]crop=w=iw/3:h=ih:x=2*iw/3:y=0[bb];\
[rr][gg][bb]mix=inputs=3:weights=1 1 1:scale=1,${view}[overlay];[q]${view}[parade];\
[v]vectorscope=m=color3,scale=410:410:flags=bilinear,format=rgba[vector];\
[f]pseudocolor=p=range1,scale=in_color_matrix=bt709,format=rgba[false]"
outputs_window=(picture luma overlay parade vector false)

# Wall seconds and processor seconds (user plus system) for FFmpeg's graph
# (scopes or window) over `count` frames of the frame file.
ffmpeg_seconds() {
  local which=$1 size=$2 file=$3 count=$4
  local start end cpu graph output
  local -n names="outputs_$which"
  graph="graph_$which"
  local maps=()
  for output in "${names[@]}"; do
    maps+=(-map "[$output]" -f null -)
  done
  start=$(now)
  cpu=$( { TIMEFORMAT='%3U %3S'; time taskset -c "$cores" ffmpeg -hide_banner -nostats -loglevel error \
    -stream_loop $((count / distinct - 1)) -f rawvideo -pix_fmt uyvy422 -s "$size" -i "$file" \
    -filter_complex_threads "$threads" -filter_complex "${!graph}" "${maps[@]}" 2> "$work/ffmpeg.log"; } 2>&1 ) ||
    { cat "$work/ffmpeg.log" >&2; return 1; }
  end=$(now)
  awk -v s="$start" -v e="$end" -v c="$cpu" 'BEGIN { split(c, t, " "); printf "%.6f %.6f", e - s, t[1] + t[2] }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The median of field `2` of the lines in `1`.
median_of() { cut -d' ' -f"$2" <<< "${1%$'\n'}" | median; }

# One run's wall and processor milliseconds per frame of FFmpeg's graph.
ffmpeg_run_ms() {
  local which=$1 size=$2 file=$3
  local short=$((distinct * 2)) long=$(((frames / distinct) * distinct))
  local a b
  a=$(ffmpeg_seconds "$which" "$size" "$file" "$short")
  b=$(ffmpeg_seconds "$which" "$size" "$file" "$long")
  awk -v a="$a" -v b="$b" -v n=$((long - short)) \
    'BEGIN { split(a, x, " "); split(b, y, " "); printf "%.3f %.3f\n", (y[1] - x[1]) * 1000 / n, (y[2] - x[2]) * 1000 / n }'
}

# Wall and processor milliseconds per frame of FFmpeg's three scopes, each
# the median over the runs.
ffmpeg_ms() {
  local size=$1 file=$2
  local i per_run
  per_run=$(for ((i = 0; i < runs; ++i)); do ffmpeg_run_ms scopes "$size" "$file"; done)
  printf "%s %s" "$(cut -d' ' -f1 <<< "$per_run" | median)" "$(cut -d' ' -f2 <<< "$per_run" | median)"
}

# The live case's median wall and processor milliseconds per frame from the
# benchmark.
pipeline_median() {
  local label=$1
  (cd "$stage" && taskset -c "$cores" ./bench_render_pipeline --benchmark_filter="renderPipeline/live_${label}" \
    --benchmark_repetitions="$runs" 2> /dev/null) |
    awk '/live_.*_median/ {
      wall = ""; cpu = ""
      for (i = 1; i <= NF; ++i) {
        if ($i == "ms" && wall == "") wall = $(i - 1)
        if ($i ~ /^process_cpu_ms=/) { split($i, kv, "="); cpu = kv[2] }
      }
      printf "%s %.3f", wall, cpu; exit
    }'
}

ratio() {
  awk -v o="${1:-0}" -v t="${2:-0}" 'BEGIN { if (o > 0 && t > 0) printf "%.2f", o / t; else print "n/a" }'
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

frame_file() {
  local label=$1 width=$2 height=$3
  "$stage/bench_renderer_frames" "$width" "$height" "$distinct" > "$work/frames_$label.uyvy"
  echo "$work/frames_$label.uyvy"
}

scopes() {
  echo "== FFmpeg's three scopes beside the render benchmark's live case, load average $(load)"
  printf "%-8s %10s %10s %6s %12s %12s %6s\n" "size" "ffmpeg ms" "live ms" "ratio" "ffmpeg cpu" "live cpu" "ratio"
  local entry size label width height file theirs theirs_cpu ours ours_cpu
  for entry in 1920x1080:1080p 3840x2160:2160p; do
    size=${entry%%:*}
    label=${entry##*:}
    width=${size%x*}
    height=${size#*x}
    file=$(frame_file "$label" "$width" "$height")
    read -r theirs theirs_cpu <<< "$(ffmpeg_ms "$size" "$file")"
    read -r ours ours_cpu <<< "$(pipeline_median "$label")"
    printf "%-8s %10s %10s %6s %12s %12s %6s\n" "$label" "$theirs" "${ours:-n/a}" "$(ratio "$ours" "$theirs")" \
      "$theirs_cpu" "${ours_cpu:-n/a}" "$(ratio "$ours_cpu" "$theirs_cpu")"
    rm -f "$file"
  done
  echo "   load average after: $(load)"
}

# One start of the program; appends its processor milliseconds a second,
# shown fps and processor milliseconds a shown frame to runs_program. Not in a
# subshell, so that the exit trap ends what it started.
program_run() {
  local source=$1 log=$2
  session_start "$source"
  session_load "$load_seconds" >> "$log"
  session_stop
  runs_program+=$(awk -v c="$session_ms_per_second" -v f="${session_fps:-0}" \
    'BEGIN { printf "%.1f %.2f %s", c, f, (f > 0 ? sprintf("%.3f", c / f) : "n/a") }')$'\n'
}

window() {
  echo "== FFmpeg's graph of the default window's views beside the whole program as a user runs it"
  local entry size label source width height file i runs_ffmpeg
  for entry in "1920x1080:1080p:Bars 1080p59.94" "3840x2160:2160p:Bars 2160p29.97"; do
    IFS=: read -r size label source <<< "$entry"
    width=${size%x*}
    height=${size#*x}
    file=$(frame_file "$label" "$width" "$height")
    echo "-- $label (program: \"$source\"), load average $(load)"
    runs_ffmpeg=""
    runs_program=""
    for ((i = 0; i < runs; ++i)); do
      # Each side first in turn, so a drift in the machine's load falls on both.
      if ((i % 2 == 0)); then
        program_run "$source" "$work/program_$label.log"
        runs_ffmpeg+=$(ffmpeg_run_ms window "$size" "$file")$'\n'
      else
        runs_ffmpeg+=$(ffmpeg_run_ms window "$size" "$file")$'\n'
        program_run "$source" "$work/program_$label.log"
      fi
      printf "   run %d: ffmpeg %s ms, cpu %s ms a frame; program %s ms a second, %s fps, %s ms a frame; load %s\n" \
        $((i + 1)) $(tail -n1 <<< "${runs_ffmpeg%$'\n'}") $(tail -n1 <<< "${runs_program%$'\n'}") "$(load)"
    done
    rm -f "$file"
    local theirs theirs_cpu ours_cpu_s ours_fps ours_cpu
    theirs=$(median_of "$runs_ffmpeg" 1)
    theirs_cpu=$(median_of "$runs_ffmpeg" 2)
    ours_cpu_s=$(median_of "$runs_program" 1)
    ours_fps=$(median_of "$runs_program" 2)
    ours_cpu=$(median_of "$runs_program" 3)
    printf "   %-8s %10s %12s %12s %10s %16s %6s\n" "size" "ffmpeg ms" "ffmpeg cpu" "program cpu" "shown fps" \
      "program cpu/frame" "ratio"
    printf "   %-8s %10s %12s %12s %10s %16s %6s\n" "$label" "$theirs" "$theirs_cpu" "$ours_cpu_s/s" "$ours_fps" \
      "$ours_cpu" "$(ratio "$ours_cpu" "$theirs_cpu")"
    echo "   the program's runs by thread:"
    sed 's/^/   /' "$work/program_$label.log"
    echo "   load average after: $(load)"
  done
}

echo "processor: $(session_processor); $(nproc) cores (FFmpeg, the benchmark and the program on $cores, $threads threads;" \
  "X server and frame counter on $tool_cores); PoCL device: $(session_device); load average $(load)"
for graph in "${graphs[@]}"; do
  "$graph"
done
