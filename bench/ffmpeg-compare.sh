#!/usr/bin/env bash
# Times FFmpeg's waveform, parade and vectorscope filters on the render
# benchmark's own frames (moving UYVY colour bars, fed as rawvideo uyvy422)
# next to the RenderPipeline benchmark's live case, and prints both per frame.
#
#   bench/ffmpeg-compare.sh [build folder] [frames]
#
# The build folder (default: build) must hold stage/bench_render_pipeline and
# stage/bench_renderer_frames. FFmpeg is installed with apt-get when missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
frames=${2:-120}
stage="$build/stage"
export QRW_RENDERER_ACCEPT_CPU=${QRW_RENDERER_ACCEPT_CPU:-1}

case "$frames" in
  ''|*[!0-9]*) echo "frames must be a whole number" >&2; exit 2 ;;
esac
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

now() { date +%s.%N; }

# Milliseconds per frame of one FFmpeg filter graph over the frame file.
time_ffmpeg() {
  local size=$1 file=$2 graph=$3 outputs=$4
  local args=(-hide_banner -nostats -loglevel error -f rawvideo -pix_fmt uyvy422 -s "$size" -framerate 60 -i "$file"
              -filter_complex "$graph")
  local i
  for ((i = 0; i < outputs; ++i)); do
    args+=(-map "[o$i]" -f null -)
  done
  local start end
  start=$(now)
  ffmpeg "${args[@]}" || return 1
  end=$(now)
  awk -v s="$start" -v e="$end" -v n="$frames" 'BEGIN { printf "%.2f", (e - s) * 1000 / n }'
}

# The live case's median from the benchmark, in milliseconds.
pipeline_median() {
  local label=$1
  (cd "$stage" && ./bench_render_pipeline --benchmark_filter="renderPipeline/live_${label}" 2> /dev/null) |
    awk '/live_.*_median/ { for (i = 1; i <= NF; ++i) if ($i == "ms") { print $(i - 1); exit } }'
}

printf "machine: %s cores\n" "$(nproc)"
printf "%-10s %-44s %12s\n" "size" "what" "ms / frame"
for entry in 1920x1080:1080p 3840x2160:2160p; do
  size=${entry%%:*}
  label=${entry##*:}
  width=${size%x*}
  height=${size#*x}
  file="$work/frames_$label.uyvy"
  "$stage/bench_renderer_frames" "$width" "$height" "$frames" > "$file"

  # The filters take planar input: every graph unpacks UYVY to 4:2:2 planes
  # first, and the baseline measures reading and unpacking alone.
  planar="[0:v]format=yuv422p"
  read_only=$(time_ffmpeg "$size" "$file" "$planar[o0]" 1)
  luma=$(time_ffmpeg "$size" "$file" "$planar,waveform=mode=column:components=1[o0]" 1)
  parade=$(time_ffmpeg "$size" "$file" "$planar,format=gbrp,waveform=mode=column:display=parade:components=7[o0]" 1)
  vector=$(time_ffmpeg "$size" "$file" "$planar,vectorscope=mode=color3[o0]" 1)
  live=$(time_ffmpeg "$size" "$file" \
    "$planar,split=4[l][r][p][v];[l]waveform=mode=column:components=1[o0];[r]format=gbrp,waveform=mode=column:display=overlay:components=7[o1];[p]format=gbrp,waveform=mode=column:display=parade:components=7[o2];[v]vectorscope=mode=color3[o3]" 4)
  ours=$(pipeline_median "$label")

  printf "%-10s %-44s %12s\n" "$label" "ffmpeg: reading and unpacking only" "$read_only"
  printf "%-10s %-44s %12s\n" "$label" "ffmpeg: luma waveform" "$luma"
  printf "%-10s %-44s %12s\n" "$label" "ffmpeg: RGB parade" "$parade"
  printf "%-10s %-44s %12s\n" "$label" "ffmpeg: vectorscope" "$vector"
  printf "%-10s %-44s %12s\n" "$label" "ffmpeg: luma + RGB + parade + vectorscope" "$live"
  printf "%-10s %-44s %12s\n" "$label" "RenderPipeline live case (median)" "${ours:-n/a}"
done
