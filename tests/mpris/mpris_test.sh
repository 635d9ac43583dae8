#!/usr/bin/env bash
# Run inside dbus-run-session: starts the player on a module and drives it over MPRIS as media
# keys and the desktop's controls do, reading back what it reports.
#   mpris_test.sh ZELKO QXREG SONG
set -euo pipefail
zelko=$1 qxreg=$2 song=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/qx-mpris-test.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  cat "$work/zelko.log" >&2 2>/dev/null || true
  exit 1
}
export ZELKO_CONFIG_DIR=$work/config XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run QX_AUDIO=null QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

name=org.mpris.MediaPlayer2.zelko
call() {
  dbus-send --session --print-reply --dest=$name /org/mpris/MediaPlayer2 "$@"
}
property() {
  call org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player "string:$1" |
    tail -n +2
}
wait_for() {  # wait_for PROPERTY TEXT: the property shows the text within 5 s
  for _ in $(seq 50); do
    property "$1" 2>/dev/null | grep -F -- "$2" >/dev/null && return 0
    sleep 0.1
  done
  fail "$1 is not '$2' but: $(property "$1" 2>&1)"
}

"$zelko" "$song" >"$work/zelko.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:$name 2>/dev/null | grep "true" >/dev/null && break
  kill -0 "$pid" 2>/dev/null || fail "zelko ended"
  sleep 0.1
done

wait_for PlaybackStatus '"Playing"'
wait_for Metadata '"qx demo"'
property Metadata | grep -F "file://$song" >/dev/null || fail "the file's address"
property Metadata | grep -F "int64 30720000" >/dev/null || fail "the length"

call org.mpris.MediaPlayer2.Player.PlayPause >/dev/null || fail "PlayPause"
wait_for PlaybackStatus '"Paused"'
call org.mpris.MediaPlayer2.Player.PlayPause >/dev/null || fail "PlayPause again"
wait_for PlaybackStatus '"Playing"'
call org.mpris.MediaPlayer2.Player.Stop >/dev/null || fail "Stop"
wait_for PlaybackStatus '"Stopped"'
call org.mpris.MediaPlayer2.Player.Play >/dev/null || fail "Play"
wait_for PlaybackStatus '"Playing"'

call org.freedesktop.DBus.Properties.Set string:org.mpris.MediaPlayer2.Player string:Volume \
  variant:double:0.25 >/dev/null || fail "setting Volume"
wait_for Volume 'double 0.25'
if call org.freedesktop.DBus.Properties.Set string:org.mpris.MediaPlayer2.Player \
  string:PlaybackStatus variant:string:Stopped >/dev/null 2>&1; then
  fail "a read-only property was set"
fi
wait_for LoopStatus '"None"'
call org.freedesktop.DBus.Properties.Set string:org.mpris.MediaPlayer2.Player string:LoopStatus \
  variant:string:Track >/dev/null || fail "setting LoopStatus"
wait_for LoopStatus '"Track"'
call org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2 string:Identity |
  grep -F '"Zelko Player"' >/dev/null || fail "Identity"

call org.mpris.MediaPlayer2.Quit >/dev/null || fail "Quit"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "zelko ended with $status"
# The volume and the repeat set over the bus are the player's own: they are stored at exit.
"$qxreg" dump 'HKCU\Software\Korvid\ZelkoPlayer\1' >"$work/settings.reg"
grep -i '"Volume"=hex:00,40' "$work/settings.reg" >/dev/null ||
  fail "the stored volume: $(grep Volume "$work/settings.reg")"
grep -i '"Repeat mod"=hex:01' "$work/settings.reg" >/dev/null ||
  fail "the stored repeat: $(grep Repeat "$work/settings.reg")"
echo "MPRIS answered"
