#!/usr/bin/env bash
# The game in its window (under Xvfb, software GL): peak resident memory and the time from the
# process's start to its first drawn frame, for the start-to-first-level script and for four
# levels' songs in turn. Each is run RUNS times (default 3) and the median printed.
# Usage: bash bench/game-start.sh [BUILD_DIR]   (about a minute; not part of CI)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
game="$build/src/gira"
[ -x "$game" ] || { echo "build $game first"; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (tools/install-deps.sh)"; exit 1; }
runs="${RUNS:-3}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# One run: prints "PEAK_KB FIRST_FRAME_MS". The peak is the kernel's high-water mark (VmHWM),
# read until the game ends.
run_once() {  # SCRIPT
  rm -rf "$work/data"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
    xvfb-run -a "$game" --data-dir "$work/data" --script "$1" >"$work/out" 2>"$work/err" &
  local runner=$! pid="" peak=0
  while kill -0 "$runner" 2>/dev/null; do
    [ -n "$pid" ] || pid=$(pgrep -P "$runner" -f "$game" 2>/dev/null | head -n 1 || true)
    if [ -n "$pid" ]; then
      local hwm
      hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
    fi
    sleep 0.05
  done
  wait "$runner" || { echo "the game failed:"; cat "$work/err"; exit 1; }
  local first
  first=$(sed -n 's/.*first frame drawn \([0-9]*\) ms after start.*/\1/p' "$work/err" | head -n 1)
  echo "$peak ${first:-?}"
}

echo "== gira in a window: peak memory and first frame, median of $runs runs"
for script in level levels; do
  : >"$work/peaks"; : >"$work/firsts"
  for _ in $(seq "$runs"); do
    read -r peak first < <(run_once "bench/game/$script.script")
    echo "$peak" >>"$work/peaks"; echo "$first" >>"$work/firsts"
  done
  printf "%-8s peak %6.1f MB   first frame %5s ms   (peaks KB: %s)\n" "$script" \
    "$(median <"$work/peaks" | awk '{print $1 / 1024}')" "$(median <"$work/firsts")" \
    "$(tr '\n' ' ' <"$work/peaks")"
done
