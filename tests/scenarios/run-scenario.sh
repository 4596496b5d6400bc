#!/usr/bin/env bash
# Runs a scenario script through the headless game and checks its output.
# In the script, `#expect TEXT` lines name text that the output must hold, in order (after the
# commands before them ran); `#restart` ends one run and starts the next on the same data
# folder (the game is closed and started again); `#status N` is the exit status expected of the
# run it ends (default 0); `#window` runs the script in the real window (under xvfb-run, with
# SDL's disk audio driver) in real time instead of headless.
# Usage: run-scenario.sh GIRA_BINARY SCRIPT
set -euo pipefail
gira="$1"
script="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data"
mkdir -p "$data"

run=0
part="$work/part0.script"
expects="$work/part0.expect"
status_expected=0
window=0
: >"$part"; : >"$expects"

finish_run() {
  local out="$work/out$run.txt" err="$work/err$run.txt" status=0
  if [ "$window" -eq 1 ]; then
    # The system's X11, GL and D-Bus libraries keep memory to the end: leak checks are for our
    # code, which the headless runs cover.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio$run.raw" \
      xvfb-run -a "$gira" --script "$part" --data-dir "$data" >"$out" 2>"$err" || status=$?
  else
    "$gira" --headless --script "$part" --data-dir "$data" >"$out" 2>"$err" || status=$?
  fi
  if [ "$status" -ne "$status_expected" ]; then
    echo "scenario $(basename "$script"), run $run: exit status $status, expected $status_expected"
    cat "$err"
    exit 1
  fi
  # Every expected text, in order.
  local rest
  rest=$(cat "$out" "$err")
  while IFS= read -r want; do
    [ -z "$want" ] && continue
    if [[ "$rest" != *"$want"* ]]; then
      echo "scenario $(basename "$script"), run $run: output lacks: $want"
      echo "--- output:"; cat "$out"; echo "--- errors:"; cat "$err"
      exit 1
    fi
    rest="${rest#*"$want"}"
  done <"$expects"
  run=$((run + 1))
  part="$work/part$run.script"; expects="$work/part$run.expect"
  status_expected=0
  : >"$part"; : >"$expects"
}

while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    "#expect "*) echo "${line#\#expect }" >>"$expects"; echo "$line" >>"$part" ;;
    "#status "*) status_expected="${line#\#status }"; echo "$line" >>"$part" ;;
    "#restart"*) finish_run ;;
    "#window"*) window=1 ;;
    *) echo "$line" >>"$part" ;;
  esac
done <"$script"
finish_run
echo "scenario $(basename "$script"): $run run(s) passed"
