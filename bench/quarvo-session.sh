# Sourced by the benchmarks that run the installed program as a user does: on
# an Xvfb display of its own (1920 x 1080, xcb), in its default 1280 x 720
# window, with a stand-in source opened in the source selector by
# quarvo_key_latency (real X input). Before sourcing, set `stage` (the folder
# of quarvo and quarvo_key_latency), `cores` (the program's taskset list) and
# `tool_cores` (the X server's and the tool's).
#
#   session_start <source>     starts both, opens the source and waits for a
#                              steady frame rate; sets session_pid (the
#                              program's), DISPLAY
#   session_tool <args>        quarvo_key_latency on that display
#   session_load <seconds>     processor time by thread and the shown fps over
#                              that many seconds; prints a table and sets
#                              session_ms_per_second and session_fps
#   session_stop               ends both (session_cleanup also from a trap)

# Window points in the default 1280 x 720 window on a 1920 x 1080 screen.
search_at=${SEARCH_AT:-540,132}
row_at=${ROW_AT:-584,224}
# The black band under the picture's ramp, where the stand-in's box moves
# every frame: each shown frame changes it.
frames_at=${FRAMES_AT:-54,432,745,68}

session_processor() {
  awk -F': *' '/^model name/ && !n { n = $2 } /^cpu family/ && !f { f = $2 } /^model\t/ && !m { m = $2 }
    END { printf "%s (family %s, model %s)", n, f, m }' /proc/cpuinfo
}
session_device() { clinfo 2>/dev/null | grep -m1 -E '^ *Device Name' | sed 's/^ *Device Name *//' || true; }

# Clock ticks (user + system) of each of a process's threads, summed by name;
# the UI thread (the process's first) as "ui". The program names its own
# threads: qrw-render the OpenCL driver's workers (they take the name of the
# thread that loaded the driver), qrw-video the video worker (which also
# enqueues and waits for the render), qrw-metadata and qrw-discovery the other
# workers, qrw-raster the host's raster thread; "quarvo" is what is left.
session_thread_ticks() {
  local pid=$1 task stat name rest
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

session_tool() {
  taskset -c "$tool_cores" "$stage/quarvo_key_latency" --search-at "$search_at" --row-at "$row_at" \
    --frames-at "$frames_at" "$@"
}

session_pids=()
session_cleanup() {
  local pid
  for pid in "${session_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  session_pids=()
}

session_start() {
  local source=$1 display
  session_home=$(mktemp -d)
  exec 3< <(taskset -c "$tool_cores" Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
  session_xvfb=$!
  session_pids+=("$session_xvfb")
  read -r -t 20 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$display
  (cd "$stage" && HOME=$session_home XDG_CONFIG_HOME=$session_home/.config XDG_DATA_HOME=$session_home/.local/share \
    XDG_CACHE_HOME=${XDG_CACHE_HOME:-$HOME/.cache} QRW_RENDERER_ACCEPT_CPU=1 QT_QPA_PLATFORM=xcb \
    exec taskset -c "$cores" ./quarvo >"$session_home/quarvo.out" 2>&1) &
  session_app=$!
  session_pids+=("$session_app")
  sleep 4
  session_tool open "$source"
  # The first frames wait for the kernels' build (longer for a size not yet
  # in the kernel cache): then wait for two seconds that show as many frames.
  sleep 10
  local last=0 fps tries
  for ((tries = 0; tries < 30; ++tries)); do
    fps=$(session_tool count 1 | sed -n 's/.*: \([0-9.]*\) fps.*/\1/p')
    awk -v a="$last" -v b="${fps:-0}" 'BEGIN { exit !(b > 0 && a > 0 && (a - b) ^ 2 <= (0.05 * a) ^ 2) }' && break
    last=${fps:-0}
  done
  session_pid=$(pgrep -P "$session_app" -x quarvo || echo "$session_app")
}

session_load() {
  local seconds=$1 before after start end counted
  before=$(session_thread_ticks "$session_pid")
  start=$(date +%s.%N)
  counted=$(session_tool count "$seconds")
  end=$(date +%s.%N)
  after=$(session_thread_ticks "$session_pid")
  session_fps=$(sed -n 's/.*: \([0-9.]*\) fps.*/\1/p' <<<"$counted")
  echo "   $counted"
  echo "   processor time, ms a second over $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }') s, by thread name:"
  local table
  table=$(join -a2 -e0 -o 0,1.2,2.2 <(echo "$before") <(echo "$after") |
    awk -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" \
      'BEGIN { role["ui"] = "UI thread"; role["qrw-render"] = "render (driver workers)"; role["qrw-video"] = "video worker"
               role["qrw-metadata"] = "metadata worker"; role["qrw-discovery"] = "discovery worker"; role["qrw-raster"] = "raster thread" }
       { ms = ($3 - $2) * 1000 / hz / (e - s); total += ms; printf "     %-20s %8.1f  %s\n", $1, ms, role[$1] }
       END { printf "     %-20s %8.1f\n", "all", total }')
  echo "$table"
  session_ms_per_second=$(awk '$1 == "all" { print $2 }' <<<"$table")
}

session_stop() {
  kill "$session_app" 2>/dev/null || true
  wait "$session_app" 2>/dev/null || true
  kill "$session_xvfb" 2>/dev/null || true
  wait "$session_xvfb" 2>/dev/null || true
  exec 3<&-
  session_pids=()
  rm -rf "$session_home"
}
