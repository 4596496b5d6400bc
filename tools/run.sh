#!/usr/bin/env bash
# Builds Gira and runs the game in a window, with a local gira-server behind it on loopback.
# Installs what it needs first. Extra arguments go to the game (e.g. --autoplay).
# GIRA_DATA=DIR keeps everything of the run under DIR: the server's database and log, and the
# game's record and settings (its --data-dir). Without it the server's data go to
# ~/.local/share/gira-local and the game keeps its record in the user's data folder.
# GIRA_BUILD=DIR builds there instead of build-release.
# With --web: builds the web game and serves it with gira-server on loopback (port 8080, or
# GIRA_WEB_LISTEN=HOST:PORT, e.g. 0.0.0.0:8080 for phones on the local network) until Ctrl-C.
# Usage: [GIRA_DATA=DIR] bash tools/run.sh [gira options] | bash tools/run.sh --web
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

if [ "${1:-}" = "--web" ]; then
  build="${GIRA_BUILD:-build-release}"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGIRA_TESTS=OFF -DGIRA_BENCH=OFF >/dev/null
  ninja -C "$build" -j "$(nproc 2>/dev/null || echo 2)" gira-server gira-render-song
  GIRA_RENDER_SONG="$PWD/$build/tools/render-song/gira-render-song" bash tools/build-web.sh "$build/web"
  data="${GIRA_DATA:-$HOME/.local/share/gira-local}"
  mkdir -p "$data"
  listen="${GIRA_WEB_LISTEN:-127.0.0.1:8080}"
  echo "run: the web game at http://$listen/ (server log: $data/web-server.log; Ctrl-C stops)"
  exec "$build/server/gira-server" --listen "$listen" --db "$data/gira-server.db" \
    --web "$build/web" 2>"$data/web-server.log"
fi

build="${GIRA_BUILD:-build-release}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGIRA_TESTS=OFF -DGIRA_BENCH=OFF >/dev/null
ninja -C "$build" -j "$(nproc 2>/dev/null || echo 2)"

data="${GIRA_DATA:-$HOME/.local/share/gira-local}"
mkdir -p "$data"
settings="$data/local-server.conf"

server_pid=""
cleanup() { if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT

if [ -x "$build/server/gira-server" ]; then
  port_file="$data/server.port"
  rm -f "$port_file"
  "$build/server/gira-server" --listen 127.0.0.1:0 --db "$data/gira-server.db" >"$port_file" 2>"$data/server.log" &
  server_pid=$!
  for _ in $(seq 1 100); do
    grep -q 'listening on' "$port_file" 2>/dev/null && break
    sleep 0.05
  done
  addr=$(sed -n 's/^listening on \(.*\)$/\1/p' "$port_file" | head -n 1)
  if [ -n "$addr" ]; then
    echo "server.base = http://$addr/" >"$settings"
    echo "run: gira-server on $addr (log: $data/server.log)"
  fi
fi

args=()
[ -n "${GIRA_DATA:-}" ] && args+=(--data-dir "$data/game")
[ -f "$settings" ] && args+=(--settings "$settings")
"$build/src/gira" "${args[@]}" "$@"
