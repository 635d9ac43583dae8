#!/usr/bin/env bash
# Renders every module under the given folders with qxplay and with the other command-line module
# players found on this machine, at matching settings (44100 Hz, stereo, 16-bit, linear
# interpolation, no volume ramping, into a WAVE file that is deleted after each run), and prints
# per format and in total: CPU seconds (user + system), seconds of music per CPU second, peak
# resident memory, and how qxplay compares with each other player on the files both rendered.
#
#   bench/compare.sh [DIR...]        (default: the corpus beside the checkout)
#
# A module's format is the name of the folder that holds it. Nothing is installed: a player that is
# missing is left out (Debian packages: openmpt123, xmp; GNU time for the memory figures: time).
#
# Environment:
#   QXPLAY=PATH           the qxplay to measure (default: build/bin/qxplay of this checkout)
#   QXPLAY_BASE=PATH      a second qxplay measured as "qx-base", e.g. a build of an older commit
#   COMPARE_PLAYERS=LIST  players to run, from: qx qx-base openmpt123 xmp (default: all found)
#   COMPARE_SECONDS=N     every player renders at most N seconds of each song (default 600)
#   COMPARE_EQUAL=0       keeps each player's own song length (default 1: every player renders as
#                         much of a song as the one that rendered least, so the CPU time buys
#                         the same music; players differ in where songs that loop forever end)
#   COMPARE_REPEAT=N      runs per file and player; the one with the least CPU time counts (default 1)
#   COMPARE_CPU=N         pins every run to CPU N with taskset (fairer on a busy machine)
#   COMPARE_RESULTS=FILE  also keeps the table of every run (tab-separated)
#   TMPDIR=DIR            where the renders go (default /dev/shm when writable, else /tmp)
#
# Notes: CPU time is measured to the millisecond and includes each player's start-up, which
# dominates for songs of a few seconds. The music of a run is the length of the file it wrote, so
# players that end a song at different points are still compared by what they rendered. xmp has
# no switch to turn its anticlick ramping off; it runs with its defaults otherwise.
set -u
LC_ALL=C
export LC_ALL

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
qxplay=${QXPLAY:-$here/../build/bin/qxplay}
seconds=${COMPARE_SECONDS:-600}
repeat=${COMPARE_REPEAT:-1}
equal=${COMPARE_EQUAL:-1}
dirs=("$@")
[[ ${#dirs[@]} -eq 0 ]] && dirs=("$here/../../shared/corpus/good")

have() { command -v "$1" > /dev/null 2>&1; }

players=()
want() { [[ -z ${COMPARE_PLAYERS:-} || " $COMPARE_PLAYERS " == *" $1 "* ]]; }
if want qx; then
  if [[ -x $qxplay ]]; then players+=(qx); else echo "compare.sh: no qxplay at $qxplay" >&2; fi
fi
if [[ -n ${QXPLAY_BASE:-} ]] && want qx-base; then
  if [[ -x $QXPLAY_BASE ]]; then players+=(qx-base); else echo "compare.sh: no qxplay at $QXPLAY_BASE" >&2; fi
fi
for p in openmpt123 xmp; do
  if want "$p"; then
    if have "$p"; then players+=("$p"); else echo "compare.sh: $p is not installed: left out" >&2; fi
  fi
done
[[ ${#players[@]} -eq 0 ]] && { echo "compare.sh: no player to run" >&2; exit 2; }

gnutime=
[[ -x /usr/bin/time ]] && /usr/bin/time -f %M -o /dev/null true 2> /dev/null && gnutime=/usr/bin/time
[[ -z $gnutime ]] && echo "compare.sh: GNU time (/usr/bin/time) is missing: no memory figures" >&2
pin=()
if [[ -n ${COMPARE_CPU:-} ]]; then
  if have taskset; then pin=(taskset -c "$COMPARE_CPU"); else echo "compare.sh: no taskset: runs not pinned" >&2; fi
fi

# The renders go to memory (/dev/shm) where it is there, so that no player waits for a disk.
scratch=${TMPDIR:-/tmp}
[[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm
work=$(mktemp -d "$scratch/qxcompare.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
out=$work/out.wav
results=${COMPARE_RESULTS:-$work/results.tsv}
: > "$results"

# The command line of one player for one module, writing $out, rendering at most $3 seconds.
player_command() {
  local player=$1 file=$2 cap=$3
  case $player in
    qx) cmd=("$qxplay" render "$file" -o "$out" --seconds "$cap") ;;
    qx-base) cmd=("$QXPLAY_BASE" render "$file" -o "$out" --seconds "$cap") ;;
    openmpt123)
      cmd=(openmpt123 --batch --quiet --samplerate 44100 --channels 2 --no-float --filter 2
        --ramping 0 --dither 0 --repeat 0 --end-time "$cap" --force -o "$out" -- "$file") ;;
    # xmp takes whole seconds.
    xmp) cmd=(xmp --quiet --norc -f 44100 -b 16 -i linear -t "$(awk -v s="$cap" 'BEGIN { n = int(s); print (n < s ? n + 1 : n) }')" -o "$out" "$file") ;;
  esac
}

# Bytes of the data chunk of a WAVE file (0 when there is none). A writer that stopped early may
# have left the size field short of the bytes there or unset: the bytes in the file count.
wav_data_bytes() {
  local f=$1 size pos=12 id len avail
  size=$(stat -c %s "$f" 2> /dev/null) || { echo 0; return; }
  while ((pos + 8 <= size)); do
    id=$(tail -c +$((pos + 1)) "$f" | head -c 4)
    len=$(od -An -tu4 -j $((pos + 4)) -N4 "$f" | tr -d ' ')
    if [[ $id == data ]]; then
      avail=$((size - pos - 8))
      ((len == 0 || len > avail)) && len=$avail
      echo "$len"
      return
    fi
    pos=$((pos + 8 + len + (len & 1)))
  done
  echo 0
}

# One run: prints "status cpu_seconds music_seconds peak_kb".
run_once() {
  local player=$1 file=$2 cpu rss=0 status music bytes
  player_command "$player" "$file" "$3"
  rm -f "$out" "$work/rss"
  local TIMEFORMAT='%3U %3S'
  if [[ -n $gnutime ]]; then
    cpu=$({ time "${pin[@]}" "$gnutime" -f %M -o "$work/rss" "${cmd[@]}" > /dev/null 2>&1; } 2>&1)
    status=$?
    rss=$(tail -n 1 "$work/rss" 2> /dev/null)
    [[ $rss =~ ^[0-9]+$ ]] || rss=0
  else
    cpu=$({ time "${pin[@]}" "${cmd[@]}" > /dev/null 2>&1; } 2>&1)
    status=$?
  fi
  # A player killed by a signal leaves GNU time's note in the memory file and a failure status.
  grep -q "signal" "$work/rss" 2> /dev/null && status=1
  bytes=$(wav_data_bytes "$out")
  music=$(awk -v b="$bytes" 'BEGIN { printf "%.3f", b / (44100 * 4) }')
  ((bytes == 0)) && status=1
  cpu=$(awk -v t="$cpu" 'BEGIN { split(t, a, " "); printf "%.3f", a[1] + a[2] }')
  rm -f "$out"
  echo "$status $cpu $music $rss"
}

mapfile -t files < <(for d in "${dirs[@]}"; do find "$d" -type f; done | sort)
[[ ${#files[@]} -eq 0 ]] && { echo "compare.sh: no files under ${dirs[*]}" >&2; exit 2; }

read -r l1 l5 l15 _ < /proc/loadavg
echo "compare.sh: ${#files[@]} files, players: ${players[*]}; at most $seconds s of music per song;" \
  "$repeat run(s) per file and player${COMPARE_CPU:+, pinned to CPU $COMPARE_CPU}"
echo "load average at start: $l1 $l5 $l15 on $(nproc) CPUs"

n=0
for file in "${files[@]}"; do
  n=$((n + 1))
  format=$(basename "$(dirname "$file")")
  # First every player as far as it plays the song; then, with equal lengths, those that played
  # more again up to the shortest rendering, so that every player renders the same music.
  declare -A first=()
  shortest=
  for player in "${players[@]}"; do
    first[$player]=$(run_once "$player" "$file" "$seconds")
    read -r st c m k <<< "${first[$player]}"
    if [[ $st == 0 ]] && { [[ -z $shortest ]] || awk -v a="$m" -v b="$shortest" 'BEGIN { exit !(a < b) }'; }; then
      shortest=$m
    fi
  done
  for player in "${players[@]}"; do
    best=${first[$player]}
    read -r st c m k <<< "$best"
    cap=$seconds
    runs=$((repeat - 1))
    if [[ $st == 0 && $equal == 1 ]] && awk -v a="$m" -v b="$shortest" 'BEGIN { exit !(a > b + 0.05) }'; then
      cap=$shortest
      runs=$repeat
      best=
    fi
    if [[ $st == 0 ]]; then
      for ((r = 0; r < runs; r++)); do
        read -r st c m k <<< "$(run_once "$player" "$file" "$cap")"
        if [[ $st != 0 ]]; then
          best="$st $c $m $k"  # a failing run is not repeated
          break
        fi
        if [[ -z $best ]] || awk -v a="$c" -v b="$(cut -d' ' -f2 <<< "$best")" 'BEGIN { exit !(a < b) }'; then
          best="$st $c $m $k"
        fi
      done
    fi
    read -r st c m k <<< "$best"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$format" "$file" "$player" "$st" "$c" "$m" "$k" >> "$results"
  done
  unset first
  [[ -t 2 ]] && printf '\r%d/%d' "$n" "${#files[@]}" >&2
done
[[ -t 2 ]] && printf '\r' >&2

read -r l1 l5 l15 _ < /proc/loadavg
echo "load average at end:   $l1 $l5 $l15"
echo

awk -F'\t' -v players="${players[*]}" '
function fmt_mb(kb) { return kb > 0 ? sprintf("%.1f", kb / 1024) : "-" }
function add(g, f, p) {
  if (!((g, p) in files)) { files[g, p] = 0; fails[g, p] = 0; cpu[g, p] = 0; music[g, p] = 0; rss[g, p] = 0 }
  if (st[f, p] != 0) { fails[g, p]++; return }
  files[g, p]++; cpu[g, p] += c[f, p]; music[g, p] += m[f, p]
  if (k[f, p] > rss[g, p]) rss[g, p] = k[f, p]
}
function pair(g, f, p) {
  if (st[f, p] != 0 || st[f, "qx"] != 0) return
  pn[g, p]++; pqc[g, p] += c[f, "qx"]; pqm[g, p] += m[f, "qx"]; ppc[g, p] += c[f, p]; ppm[g, p] += m[f, p]
  if (k[f, "qx"] > pqk[g, p]) pqk[g, p] = k[f, "qx"]
  if (k[f, p] > ppk[g, p]) ppk[g, p] = k[f, p]
}
{
  g = $1; f = $2; p = $3
  st[f, p] = $4; c[f, p] = $5; m[f, p] = $6; k[f, p] = $7
  if (!(f in seen)) { seen[f] = 1; order[++nf] = f; fmtof[f] = g }
  if (!(g in gseen)) { gseen[g] = 1; groups[++ng] = g }
}
END {
  np = split(players, pl, " ")
  hasqx = 0; for (i = 1; i <= np; i++) if (pl[i] == "qx") hasqx = 1
  for (i = 1; i <= nf; i++) {
    f = order[i]
    for (j = 1; j <= np; j++) {
      add(fmtof[f], f, pl[j]); add("TOTAL", f, pl[j])
      if (hasqx && pl[j] != "qx") { pair(fmtof[f], f, pl[j]); pair("TOTAL", f, pl[j]) }
    }
  }
  groups[++ng] = "TOTAL"
  printf "%-7s %-11s %5s %5s %9s %10s %10s %8s", "format", "player", "files", "fail", "cpu_s", "music_s", "music/cpu", "peak_MB"
  if (hasqx) printf "   %-28s", "qx on the files both played"
  printf "\n"
  for (i = 1; i <= ng; i++) {
    g = groups[i]
    for (j = 1; j <= np; j++) {
      p = pl[j]
      if (!((g, p) in files)) continue
      rate = cpu[g, p] > 0 ? sprintf("%.0f", music[g, p] / cpu[g, p]) : "-"
      printf "%-7s %-11s %5d %5d %9.3f %10.1f %10s %8s", g, p, files[g, p], fails[g, p], cpu[g, p], music[g, p], rate, fmt_mb(rss[g, p])
      if (hasqx && p != "qx" && pn[g, p] > 0) {
        qr = pqc[g, p] > 0 ? pqm[g, p] / pqc[g, p] : 0
        pr = ppc[g, p] > 0 ? ppm[g, p] / ppc[g, p] : 0
        speed = (pr > 0 && qr > 0) ? sprintf("%.2fx faster", qr / pr) : "-"
        if (pr > 0 && qr > 0 && qr < pr) speed = sprintf("%.2fx slower", pr / qr)
        mem = (pqk[g, p] > 0 && ppk[g, p] > 0) ? sprintf("%.2fx less memory", ppk[g, p] / pqk[g, p]) : ""
        if (pqk[g, p] > ppk[g, p] && ppk[g, p] > 0) mem = sprintf("%.2fx more memory", pqk[g, p] / ppk[g, p])
        printf "   %3d: %s, %s", pn[g, p], speed, mem
      }
      printf "\n"
    }
  }
}' "$results"
