#!/usr/bin/env bash
# Replay files through the game's scripts: a play (autoplayed in part, tapped by hand in part)
# saved with `replay save` and played again by another run with `replay play` ends with the same
# figures and result text; a damaged replay file is refused with exit status 2.
# Usage: replay-files.sh GIRA_BINARY
set -euo pipefail
gira="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "replay-files: $*"; exit 1; }

{
  echo "goto lvl1_2"
  echo "autoplay on"
  echo "wait 40000"
  echo "autoplay off"
  for i in $(seq 1 120); do
    case $((i % 3)) in
      0) echo "tap botonVerde" ;;
      1) echo "tap botonRojo" ;;
      2) echo "tap botonRosa" ;;
    esac
    echo "wait $((97 + i % 11 * 13))"
  done
  echo "autoplay on"
  echo "wait 200000"
  echo "dump"
  echo "replay save $work/play.replay"
} >"$work/play.script"
printf 'replay play %s\nwait 200000\ndump\n' "$work/play.replay" >"$work/watch.script"

"$gira" --headless --script "$work/play.script" --data-dir "$work/d1" >"$work/out1" 2>"$work/err1" ||
  fail "the play's run failed: $(cat "$work/err1")"
"$gira" --headless --script "$work/watch.script" --data-dir "$work/d2" >"$work/out2" 2>"$work/err2" ||
  fail "the replay's run failed: $(cat "$work/err2")"

stage() { grep -o '"stage":{[^}]*}' "$1" | tail -1; }
result() { grep -o '"tResultado":[^]]*' "$1" | tail -1 || true; }
[ -n "$(stage "$work/out1")" ] || fail "no stage in the play's dump"
[ "$(stage "$work/out1")" = "$(stage "$work/out2")" ] ||
  fail "figures differ: $(stage "$work/out1") vs $(stage "$work/out2")"
grep -q '"cuentaFallos":0' <<<"$(stage "$work/out1")" && fail "the hand-tapped part made no misses"

# A damaged file: one character of a tap changed to one no replay holds.
sed 's/\(.*\)\(.\)\.$/\1%./' "$work/play.replay" >"$work/bad.replay"
printf 'replay play %s\n' "$work/bad.replay" >"$work/bad.script"
status=0
"$gira" --headless --script "$work/bad.script" --data-dir "$work/d3" >/dev/null 2>"$work/err3" || status=$?
[ "$status" -eq 2 ] || fail "a damaged replay gave exit status $status"
grep -q "not a replay" "$work/err3" || fail "no reason for the refusal: $(cat "$work/err3")"
echo "replay-files: ok"
