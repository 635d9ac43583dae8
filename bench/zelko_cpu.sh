#!/usr/bin/env bash
# What the skinned window costs on top of playing: zelko plays a 64-voice IT for a while under Xvfb
# with QX_AUDIO=null (real-time pace, no sound card), then `qxplay play` plays the same file alone;
# each one's CPU time (user + system, from /proc/PID/stat) over the same span is printed as a
# share of one core, and the difference is the window's cost.
#
#   bench/zelko_cpu.sh [SONG.it]     (default: the 64-voice song of mkbusysong)
#
# Environment: BUILD=DIR (default build), BENCH_SECONDS=N (default 30), BENCH_WARMUP=N seconds
# left out at the start (default 2). Needs xvfb-run (Debian: xvfb, xauth).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
seconds=${BENCH_SECONDS:-30}
warmup=${BENCH_WARMUP:-2}
work=$(mktemp -d /tmp/zelko-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
song=${1:-}
if [ -z "$song" ]; then
  song=$work/busy.it
  "$build/bin/mkbusysong" "$song" 12  # 92 seconds of 64 voices
fi

# The measuring runs in the shell that xvfb-run starts too: it is written to a file of its own.
cat >"$work/measure.sh" <<'SCRIPT'
# CPU ticks (user + system) of a process so far: fields 14 and 15 of /proc/PID/stat, counted
# after the command name, which may hold blanks.
ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
# Runs "$@" in the background (standard input as given), measures it over the span and prints
# its share of one core in percent.
measure() {
  "$@" >/dev/null &
  local pid=$!
  sleep "$warmup"
  local t0 c0 t1 c1
  t0=$(date +%s.%N); c0=$(ticks "$pid")
  sleep "$seconds"
  t1=$(date +%s.%N); c1=$(ticks "$pid")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.2f\n", 100 * c / hz / (t1 - t0) }'
}
SCRIPT
export seconds warmup
# shellcheck source=/dev/null
. "$work/measure.sh"

export QX_AUDIO=null ZELKO_CONFIG_DIR=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$work/run" && chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run

zelko=$(xvfb-run -a -s "-screen 0 800x600x24" \
  bash -c '. "$0"; QT_QPA_PLATFORM=xcb measure "$1" "$2"' "$work/measure.sh" \
  "$build/bin/zelko" "$song")
# qxplay reads its keys from standard input: an idle pipe keeps it playing.
qxplay=$(measure "$build/bin/qxplay" play "$song" < <(sleep $((seconds + warmup + 5))))
echo "song: $song ($("$build/bin/qxplay" info "$song" | awk '/channels:/ {print $2}') channels)"
echo "zelko (window under Xvfb): ${zelko}% of one core over ${seconds}s"
echo "qxplay play:               ${qxplay}% of one core over ${seconds}s"
awk -v a="$zelko" -v b="$qxplay" 'BEGIN { printf "the window adds:           %.2f%% of one core\n", a - b }'
