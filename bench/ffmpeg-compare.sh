#!/usr/bin/env bash
# Times FFmpeg's three scopes (luma waveform, RGB parade, vectorscope) on the
# render benchmark's own frames (moving UYVY colour bars, fed as rawvideo
# uyvy422) in one filter graph with as many filter threads as cores, next to
# the RenderPipeline benchmark's live case run in the same invocation, and
# prints both per frame and their ratio, in wall time and in processor time
# (FFmpeg's user plus system time; the benchmark's process_cpu_ms).
#
#   bench/ffmpeg-compare.sh [build folder] [frames] [runs]
#
# FFmpeg's times per frame are the differences of a long and a short run
# divided by the difference of their frame counts, so its start-up is not
# counted; the median of `runs` (default 5) such figures is taken. The build folder
# (default: build) must hold stage/bench_render_pipeline and
# stage/bench_renderer_frames. FFmpeg is installed with apt-get when missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
frames=${2:-240}
runs=${3:-5}
stage="$build/stage"
export QRW_RENDERER_ACCEPT_CPU=${QRW_RENDERER_ACCEPT_CPU:-1}

for value in "$frames" "$runs"; do
  case "$value" in
    ''|*[!0-9]*) echo "frames and runs must be whole numbers" >&2; exit 2 ;;
  esac
done
if (( frames < 24 || runs < 1 )); then
  echo "at least 24 frames (more than the short run of 16) and one run" >&2
  exit 2
fi
for tool in bench_render_pipeline bench_renderer_frames; do
  if [[ ! -x "$stage/$tool" ]]; then
    echo "missing $stage/$tool: build the benchmarks first" >&2
    exit 2
  fi
done

if ! command -v ffmpeg > /dev/null; then
  echo "installing ffmpeg" >&2
  if [[ $(id -u) -eq 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ffmpeg > /dev/null
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ffmpeg > /dev/null
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)
# The benchmark's eight frames, looped.
distinct=8

now() { date +%s.%N; }

# Wall seconds and processor seconds (user plus system) for FFmpeg's three
# scopes over `count` frames of the frame file.
ffmpeg_seconds() {
  local size=$1 file=$2 count=$3
  local start end cpu
  start=$(now)
  cpu=$( { TIMEFORMAT='%3U %3S'; time ffmpeg -hide_banner -nostats -loglevel error \
    -stream_loop $((count / distinct - 1)) -f rawvideo -pix_fmt uyvy422 -s "$size" -i "$file" \
    -filter_threads "$cores" \
    -filter_complex "format=yuv422p,split=3[a][b][c];[a]waveform[wa];[b]waveform=d=parade:c=7[wb];[c]vectorscope=m=color3[vc]" \
    -map "[wa]" -f null - -map "[wb]" -f null - -map "[vc]" -f null - 2> "$work/ffmpeg.log"; } 2>&1 ) ||
    { cat "$work/ffmpeg.log" >&2; return 1; }
  end=$(now)
  awk -v s="$start" -v e="$end" -v c="$cpu" 'BEGIN { split(c, t, " "); printf "%.6f %.6f", e - s, t[1] + t[2] }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Wall and processor milliseconds per frame of FFmpeg's three scopes, each
# the median over the runs.
ffmpeg_ms() {
  local size=$1 file=$2
  local short=$((distinct * 2)) long=$(((frames / distinct) * distinct))
  local i per_run
  per_run=$(for ((i = 0; i < runs; ++i)); do
    local a b
    a=$(ffmpeg_seconds "$size" "$file" "$short")
    b=$(ffmpeg_seconds "$size" "$file" "$long")
    awk -v a="$a" -v b="$b" -v n=$((long - short)) \
      'BEGIN { split(a, x, " "); split(b, y, " "); printf "%.3f %.3f\n", (y[1] - x[1]) * 1000 / n, (y[2] - x[2]) * 1000 / n }'
  done)
  printf "%s %s" "$(cut -d' ' -f1 <<< "$per_run" | median)" "$(cut -d' ' -f2 <<< "$per_run" | median)"
}

# The live case's median wall and processor milliseconds per frame from the
# benchmark.
pipeline_median() {
  local label=$1
  (cd "$stage" && ./bench_render_pipeline --benchmark_filter="renderPipeline/live_${label}" \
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

printf "machine: %s cores, load average %s\n" "$cores" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-8s %10s %10s %6s %12s %12s %6s\n" "size" "ffmpeg ms" "live ms" "ratio" "ffmpeg cpu" "live cpu" "ratio"
for entry in 1920x1080:1080p 3840x2160:2160p; do
  size=${entry%%:*}
  label=${entry##*:}
  width=${size%x*}
  height=${size#*x}
  file="$work/frames_$label.uyvy"
  "$stage/bench_renderer_frames" "$width" "$height" "$distinct" > "$file"
  read -r theirs theirs_cpu <<< "$(ffmpeg_ms "$size" "$file")"
  read -r ours ours_cpu <<< "$(pipeline_median "$label")"
  printf "%-8s %10s %10s %6s %12s %12s %6s\n" "$label" "$theirs" "${ours:-n/a}" "$(ratio "$ours" "$theirs")" \
    "$theirs_cpu" "${ours_cpu:-n/a}" "$(ratio "$ours_cpu" "$theirs_cpu")"
  rm -f "$file"
done
printf "load average after: %s\n" "$(cut -d' ' -f1-3 /proc/loadavg)"
