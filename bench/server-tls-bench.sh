#!/usr/bin/env bash
# More load figures for gira-server than the side-by-side bench/server-bench.sh gives: wrk on
# loopback against SQLite and PostgreSQL with 100 000 seeded players (saveScoreV2.php,
# loadGameDB.php, and /healthz as the ceiling), over plain HTTP and over HTTPS (kept-alive
# connections, a certificate made here), the disk's single-fsync write rate, and ranking reads
# at 10 000 and 1 000 000 players.
# Usage: bash bench/server-tls-bench.sh [BUILD_DIR]   (about 6-8 minutes; not part of CI)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/listening-port.sh
build="${1:-build}"
server="$build/server/gira-server"
tool="$build/bench/bench_server_tool"
[ -x "$server" ] && [ -x "$tool" ] || { echo "build $server and $tool first"; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (tools/install-deps.sh)"; exit 1; }
command -v openssl >/dev/null || { echo "openssl is missing (tools/install-deps.sh)"; exit 1; }

work="$build/bench-server"
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
duration="${GIRA_BENCH_SECONDS:-10}"
conns="${GIRA_BENCH_CONNECTIONS:-64}"
players="${GIRA_BENCH_PLAYERS:-100000}"
pg_port="${GIRA_BENCH_PG_PORT:-55510}"
server_pid=""
pg_data=""

cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$pg_data" ]; then pg_as "$pg_bin/pg_ctl -D $pg_data -m fast stop" >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

pg_as() { if [ "$(id -u)" -eq 0 ]; then su postgres -s /bin/sh -c "$*"; else sh -c "$*"; fi; }

start_server() {  # DB [FLAG...]
  local db="$1"; shift
  "$server" --listen 127.0.0.1:0 --db "$db" "$@" >"$work/server.out" 2>"$work/server.log" &
  server_pid=$!
  listening_port "$work/server.out" "$work/server.log"
}

stop_server() {
  kill -TERM "$server_pid"
  wait "$server_pid" || true
  server_pid=""
}

# wrk NAME ARGS...: prints "NAME  req/s  p50  p99"
run_wrk() {
  local name="$1"; shift
  local out
  out=$(wrk -t4 -c"$conns" -d"${duration}s" --latency "$@")
  local rps p50 p99
  rps=$(echo "$out" | awk '/Requests\/sec/ {print $2}')
  p50=$(echo "$out" | awk '$1 == "50%" {print $2}')
  p99=$(echo "$out" | awk '$1 == "99%" {print $2}')
  printf "%-34s %10s req/s   p50 %8s   p99 %8s\n" "$name" "$rps" "$p50" "$p99"
}

run_requests() {  # LABEL URL
  local label="$1" url="$2"
  GIRA_BENCH_SESSIONS="$work/sessions.txt" run_wrk "$label saveScoreV2.php" -s bench/server-save.lua "$url"
  GIRA_BENCH_SESSIONS="$work/sessions.txt" GIRA_BENCH_RID=1 run_wrk "$label saveScoreV2.php + rid" \
    -s bench/server-save.lua "$url"
  run_wrk "$label loadGameDB.php" -s bench/server-load.lua "$url"
  run_wrk "$label /healthz (ceiling)" "$url/healthz"
  # As the game's client sends: every request on a connection of its own (a TLS handshake each).
  run_wrk "$label /healthz, new connection each" -H "Connection: close" "$url/healthz"
  grep -c ' 200 ok' "$work/server.log" | xargs printf "%-34s %10s requests logged ok\n" "$label"
}

bench_store() {  # LABEL DB
  local label="$1" db="$2"
  "$tool" seed "$db" "$players" "$work/sessions.txt" 1000
  start_server "$db" --allow-unverified-scores  # made-up figures: the proof is measured apart
  run_requests "$label" "http://127.0.0.1:$port"
  stop_server
  start_server "$db" --allow-unverified-scores --tls-cert "$work/tls/server.crt" --tls-key "$work/tls/server.key"
  run_requests "$label https" "https://127.0.0.1:$port"
  stop_server
}

# A P-256 certificate, as the README's recipe makes (wrk does not verify it).
mkdir -p "$work/tls"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
  -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
  -keyout "$work/tls/server.key" -out "$work/tls/server.crt" 2>/dev/null

echo "== gira-server benchmark: $players players, wrk -t4 -c$conns -d${duration}s, $(nproc) cores"
"$tool" fsync "$work" 3
bench_store "sqlite" "$work/bench.db"

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -n "$pg_bin" ] && [ -x "$pg_bin/initdb" ]; then
  mkdir -p "$work/pg"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$work/pg"; fi
  pg_as "$pg_bin/initdb -D $work/pg/data -U postgres --auth=trust -E UTF8 --locale=C.UTF-8" >/dev/null
  pg_as "$pg_bin/pg_ctl -D $work/pg/data -l $work/pg/log -o '-p $pg_port -k $work/pg -c listen_addresses=127.0.0.1 -c max_connections=200' -w start" >/dev/null
  pg_data="$work/pg/data"
  bench_store "postgresql" "postgresql://postgres@127.0.0.1:$pg_port/postgres"
else
  echo "PostgreSQL not installed: skipped"
fi

for n in 10000 1000000; do
  "$tool" seed "$work/rank-$n.db" "$n" "$work/rank-sessions.txt" 0 >/dev/null
  echo "ranking read, sqlite, $n players:"
  "$tool" rank "$work/rank-$n.db" 2000
  if [ -n "$pg_data" ]; then
    url="postgresql://postgres@127.0.0.1:$pg_port/rank$n"
    pg_as "$pg_bin/createdb -h 127.0.0.1 -p $pg_port -U postgres rank$n"
    "$tool" seed "$url" "$n" "$work/rank-sessions.txt" 0 >/dev/null
    echo "ranking read, postgresql, $n players:"
    "$tool" rank "$url" 2000
  fi
done
