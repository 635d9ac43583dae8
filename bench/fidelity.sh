#!/usr/bin/env bash
# Renders every module under the given folders with qxplay, openmpt123 and xmp at matching settings
# (44100 Hz, stereo, 16-bit, linear interpolation, full stereo separation, no volume ramping where a
# player can turn it off) and compares qxplay's render with each other player's by
# build/bin/qxfidelity: song length, the loudness and spectral brightness contours over 50 ms
# windows (correlation r), pitch (the shift of the long-term spectrum, in cents) and stereo width.
#
#   bench/fidelity.sh [DIR...]        (default: the good corpus beside the checkout)
#
# It prints one line per file and totals per format (the name of the folder that holds a module):
# how many files agree with at least one other player on length (within max(1 s, 2 %)) and on
# sound (loudness contour r >= 0.8 and pitch within 30 cents of the same player). Where openmpt123
# and xmp disagree with each other by the same measures, the line says so: then neither is proof.
# Nothing is installed: a player that is missing is left out (Debian packages: openmpt123, xmp).
#
# Environment:
#   QXPLAY=PATH           the qxplay to measure (default: build/bin/qxplay of this checkout)
#   QXFIDELITY=PATH       the comparison program (default: build/bin/qxfidelity of this checkout)
#   FIDELITY_JOBS=N       files rendered at the same time (default 4)
#   FIDELITY_SECONDS=N    every player renders at most N (whole) seconds of a song (default 600)
#   FIDELITY_TIMEOUT=N    a player that runs longer than N seconds on a file fails it (default 300)
#   FIDELITY_PLAYERS=LIST the other players, from: openmpt123 xmp (default: both, when installed)
#   FIDELITY_RESULTS=FILE also keeps the table of every file (tab-separated, columns in its header)
#   TMPDIR=DIR            where the renders go (default /dev/shm when writable, else /tmp)
set -u -o pipefail
LC_ALL=C
export LC_ALL

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self=$here/$(basename "${BASH_SOURCE[0]}")
others=(openmpt123 xmp)

have() { command -v "$1" > /dev/null 2>&1; }

# The command line of one player for one module, writing $2, rendering at most $FIDELITY_SECONDS.
player_command() {
  local player=$1 file=$2 out=$3 cap=$FIDELITY_SECONDS
  case $player in
    qx) cmd=("$QXPLAY" render "$file" -o "$out" --seconds "$cap") ;;
    openmpt123)
      cmd=(openmpt123 --batch --quiet --samplerate 44100 --channels 2 --no-float --filter 2
        --ramping 0 --dither 0 --stereo 100 --repeat 0 --end-time "$cap" --force -o "$out" -- "$file") ;;
    # xmp takes whole seconds; its stereo separation is 70 % unless told.
    xmp) cmd=(xmp --quiet --norc -f 44100 -b 16 -i linear -P 100 -t "${cap%%.*}" -o "$out" "$file") ;;
  esac
}

# One file (run in parallel by the main script): renders it with every player, compares, and
# writes one tab-separated row to $FIDELITY_WORK/rows/INDEX.
one_file() {
  local index=$1 file=$2 dir=$FIDELITY_WORK/$1 player out line p status
  mkdir -p "$dir"
  local -A ok=() own=() fields=()
  for player in qx $FIDELITY_OTHERS; do
    out=$dir/$player.wav
    player_command "$player" "$file" "$out"
    # A player that wrote no frames failed, whatever its exit status. (The braces keep the shell's
    # note of a player that crashed off the terminal: the table gives the status.)
    { timeout "$FIDELITY_TIMEOUT" "${cmd[@]}" > "$dir/$player.log" 2>&1; } 2> /dev/null
    status=$?
    if ((status == 124)); then
      ok[$player]="timed out"
    elif ((status > 128)); then
      ok[$player]="killed by signal $((status - 128))"
    elif ((status != 0)); then
      ok[$player]="exit status $status"
    elif ! line=$("$QXFIDELITY" "$out" 2> /dev/null) || [[ $line == length=0.000* ]]; then
      ok[$player]="no frames"
    else
      ok[$player]=1
      own[$player]=$line
    fi
  done
  # name=value fields of the program's line into fields[PLAYER.name].
  parse() {
    local prefix=$1 kv
    for kv in $2; do fields[$prefix.${kv%%=*}]=${kv#*=}; done
  }
  # Each render's own length and width first; the comparisons' width (over the part the renders
  # share) replaces the latter.
  for p in "${!own[@]}"; do parse "$p" "${own[$p]}"; done
  local refs=()
  for p in $FIDELITY_OTHERS; do [[ ${ok[$p]} == 1 ]] && refs+=("$dir/$p.wav"); done
  if [[ ${ok[qx]} == 1 ]] && ((${#refs[@]} > 0)); then
    while read -r line; do
      p=${line%%.wav *}
      p=${p##*/}
      parse "$p" "${line#ref=* }"
      fields[qx.width]=${fields[$p.width]%/*}
    done < <("$QXFIDELITY" "$dir/qx.wav" "${refs[@]}")
  fi
  # The other players against each other: one line with openmpt123 as "ours".
  if ((${#refs[@]} == 2)); then
    parse pair "$("$QXFIDELITY" "${refs[@]}" | sed 's/^ref=[^ ]* //')"
  fi
  # A field's value ("-" when missing); of a pair OURS/REF, the reference's half.
  get() {
    local v=${fields[$1]:--}
    printf '%s' "${v#*/}"
  }
  local g=${file%/*}
  g=${g##*/}
  local row="$g	$file	${ok[qx]}	$(get qx.length)	$(get qx.width)"
  for p in "${others[@]}"; do
    row+="	${ok[$p]:--}	$(get "$p.length")	$(get "$p.loudness_r")	$(get "$p.brightness_r")"
    row+="	$(get "$p.cents")	$(get "$p.width")	$(get "$p.offset")"
  done
  row+="	$(get pair.loudness_r)	$(get pair.cents)"
  printf '%s\n' "$row" > "$FIDELITY_WORK/rows/$index"
  rm -rf "$dir"
}

if [[ ${1:-} == --one ]]; then
  one_file "$2" "$3"
  exit 0
fi

export QXPLAY=${QXPLAY:-$here/../build/bin/qxplay}
export QXFIDELITY=${QXFIDELITY:-$here/../build/bin/qxfidelity}
export FIDELITY_SECONDS=${FIDELITY_SECONDS:-600}
export FIDELITY_TIMEOUT=${FIDELITY_TIMEOUT:-300}
jobs=${FIDELITY_JOBS:-4}
dirs=("$@")
[[ ${#dirs[@]} -eq 0 ]] && dirs=("$here/../../shared/corpus/good")

[[ -x $QXPLAY ]] || { echo "fidelity.sh: no qxplay at $QXPLAY" >&2; exit 2; }
[[ -x $QXFIDELITY ]] || { echo "fidelity.sh: no qxfidelity at $QXFIDELITY (build it: cmake --build build --target qxfidelity)" >&2; exit 2; }
have timeout || { echo "fidelity.sh: timeout (coreutils) is missing" >&2; exit 2; }
found=()
for p in ${FIDELITY_PLAYERS:-${others[*]}}; do
  if [[ " ${others[*]} " != *" $p "* ]]; then
    echo "fidelity.sh: unknown player $p (from: ${others[*]})" >&2
    exit 2
  fi
  if have "$p"; then found+=("$p"); else echo "fidelity.sh: $p is not installed: left out" >&2; fi
done
export FIDELITY_OTHERS="${found[*]}"

scratch=${TMPDIR:-/tmp}
[[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm
FIDELITY_WORK=$(mktemp -d "$scratch/qxfidelity.XXXXXX") || exit 1
export FIDELITY_WORK
trap 'rm -rf "$FIDELITY_WORK"' EXIT
mkdir -p "$FIDELITY_WORK/rows"

mapfile -t files < <(for d in "${dirs[@]}"; do find "$d" -type f; done | sort)
[[ ${#files[@]} -eq 0 ]] && { echo "fidelity.sh: no files under ${dirs[*]}" >&2; exit 2; }

echo "fidelity.sh: ${#files[@]} files; qxplay: $QXPLAY; other players: ${FIDELITY_OTHERS:-none};" \
  "at most $FIDELITY_SECONDS s per song; $jobs at a time"
for ((i = 0; i < ${#files[@]}; i++)); do printf '%05d\0%s\0' "$i" "${files[i]}"; done |
  xargs -0 -n 2 -P "$jobs" bash "$self" --one &
runner=$!
if [[ -t 2 ]]; then
  while kill -0 "$runner" 2> /dev/null; do
    printf '\r%d/%d' "$(ls "$FIDELITY_WORK/rows" | wc -l)" "${#files[@]}" >&2
    sleep 1
  done
  printf '\r' >&2
fi
wait "$runner"

table=$FIDELITY_WORK/table.tsv
{
  printf 'format\tfile\tqx_ok\tqx_s\tqx_width'
  for p in "${others[@]}"; do printf '\t%s_ok\t%s_s\t%s_loudness_r\t%s_brightness_r\t%s_cents\t%s_width\t%s_offset' "$p" "$p" "$p" "$p" "$p" "$p" "$p"; done
  printf '\tpair_loudness_r\tpair_cents\n'
  cat "$FIDELITY_WORK"/rows/*
} > "$table"
[[ -n ${FIDELITY_RESULTS:-} ]] && cp "$table" "$FIDELITY_RESULTS"

awk -F'\t' -v players="${FIDELITY_OTHERS}" -v cap="$FIDELITY_SECONDS" '
function num(v) { return v != "-" && v != "nan" && v != "" }
function len_ok(a, b, m) {
  if (!num(a) || !num(b)) return 0
  m = (a > b ? a : b) * 0.02
  return (a - b < 0 ? b - a : a - b) <= (m > 1 ? m : 1)
}
function sound_ok(r, c) { return num(r) && num(c) && r >= 0.8 && (c < 0 ? -c : c) <= 30 }
# Widths within 0.1 of each other; two silent renders have none and agree.
function width_ok(a, b) { return (num(a) && num(b)) ? (a - b <= 0.1 && b - a <= 0.1) : (!num(a) && !num(b)) }
function show(v, f) { return num(v) ? sprintf(f, v) : "-" }
NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
{
  g = $1; f = $2
  n = split(f, parts, "/"); name = n > 1 ? parts[n - 1] "/" parts[n] : f
  if (!(g in files)) { groups[++ng] = g; files[g] = 0 }
  files[g]++; files["TOTAL"]++
  line = sprintf("%-36s %6s %5s", name, show($col["qx_s"], "%.1f"), show($col["qx_width"], "%.2f"))
  lens = ""; sounds = ""; widths = ""
  np = split(players, pl, " ")
  for (j = 1; j <= np; j++) {
    p = pl[j]; short = substr(p, 1, 1)
    if ($col[p "_ok"] != 1) { line = line sprintf(" | %-7s %34s", p, "failed: " $col[p "_ok"]); continue }
    s = $col[p "_s"]; r = $col[p "_loudness_r"]; c = $col[p "_cents"]
    line = line sprintf(" | %-7s %6s %6s %6s %5s %5s", (p == "openmpt123" ? "openmpt" : p), show(s, "%.1f"),
      show(r, "%.3f"), show($col[p "_brightness_r"], "%.3f"), show(c, "%+.0f"), show($col[p "_width"], "%.2f"))
    if ($col["qx_ok"] == 1 && len_ok($col["qx_s"], s)) lens = lens short
    if ($col["qx_ok"] == 1 && sound_ok(r, c)) sounds = sounds short
    if ($col["qx_ok"] == 1 && width_ok($col["qx_width"], $col[p "_width"])) widths = widths short
  }
  # A render as long as the cap is a song whose end was not found (or a very long one).
  capped = ""
  for (j = 0; j <= np; j++) {
    p = j ? pl[j] : "qx"
    if ($col[p "_ok"] == 1 && num($col[p "_s"]) && $col[p "_s"] >= cap - 0.05) capped = capped (capped != "" ? ", " : "") p
  }
  played = 0
  for (j = 1; j <= np; j++) if ($col[pl[j] "_ok"] == 1) played++
  if ($col["qx_ok"] != 1) verdict = "QXPLAY FAILED (" $col["qx_ok"] ")"
  else if (played == 0) verdict = "no other player played it"
  else verdict = (lens != "" ? "len " lens : "LENGTH DIFFERS") ", " (sounds != "" ? "sound " sounds : "SOUND DIFFERS")
  if (lens != "") { lenagree[g]++; lenagree["TOTAL"]++ }
  if (sounds != "") { sndagree[g]++; sndagree["TOTAL"]++ }
  if (lens != "" && sounds != "") { both[g]++; both["TOTAL"]++ }
  if (widths != "") { widagree[g]++; widagree["TOTAL"]++ }
  if ($col["qx_ok"] != 1) { qxfail[g]++; qxfail["TOTAL"]++ }
  if (played == 0) { noother[g]++; noother["TOTAL"]++ }
  # Do the other two agree with each other?
  if (np == 2) {
    if ($col["openmpt123_ok"] != 1 || $col["xmp_ok"] != 1) {
      if ($col["openmpt123_ok"] == 1 || $col["xmp_ok"] == 1) {
        verdict = verdict "; only " ($col["xmp_ok"] == 1 ? "xmp" : "openmpt123") " played it"
        single[g]++; single["TOTAL"]++
      }
    } else {
      dis = ""
      if (!len_ok($col["openmpt123_s"], $col["xmp_s"])) dis = "length"
      if (!sound_ok($col["pair_loudness_r"], $col["pair_cents"])) dis = dis (dis != "" ? "+" : "") "sound"
      if (dis != "") { verdict = verdict "; OTHERS DISAGREE (" dis ")"; disagree[g]++; disagree["TOTAL"]++ }
    }
  }
  if (capped != "") verdict = verdict "; played to the " cap " s cap: " capped
  print line " | " verdict
  if (played > 0 && (lens == "" || sounds == "")) differ[++nd] = name ": " verdict
}
END {
  printf "\n%-7s %5s %7s %9s %11s %6s %11s %15s %10s %9s\n", "format", "files", "qx_fail", "len_agree", "sound_agree", "both", "width_agree", "others_disagree", "one_other", "no_other"
  groups[++ng] = "TOTAL"
  for (i = 1; i <= ng; i++) {
    g = groups[i]
    printf "%-7s %5d %7d %9d %11d %6d %11d %15d %10d %9d\n", g, files[g], qxfail[g], lenagree[g], sndagree[g], both[g], widagree[g], disagree[g], single[g], noother[g]
  }
  print "(len_agree, sound_agree: files that agree with at least one other player; both: on length"
  print " and on sound, with one player or more; width_agree: stereo width within 0.1 of another player;"
  print " others_disagree: openmpt123 and xmp differ from each other by the same measures; one_other:"
  print " only one of them played the file; no_other: neither did)"
  if (nd > 0) {
    printf "\nFiles that agree with no other player on length or on sound:\n"
    for (i = 1; i <= nd; i++) print "  " differ[i]
  }
}' "$table" | {
  # A header above the per-file lines.
  printf '%-36s %6s %5s' "file" "qx_s" "width"
  for p in $FIDELITY_OTHERS; do printf ' | %-7s %6s %6s %6s %5s %5s' "player" "len_s" "r_loud" "r_bri" "cents" "width"; done
  printf ' | verdict (agrees with: o openmpt123, x xmp)\n'
  cat
}
