#!/usr/bin/env bash
# Saves and rankings with several gira-servers on one PostgreSQL database, side by side with one
# server on SQLite and, optionally, the PHP peer: each server on cores of its own, PostgreSQL on
# its own, wrk on its own. Beside each figure: PostgreSQL's own commit ceiling on the same cores
# (pgbench, one single-row update a transaction), the CPU time each server and the database
# spent per save (from /proc, so other work on the machine does not count), and the load.
#   bash bench/pg-scale.sh [BUILD_DIR]            (BUILD_DIR: build-rel)
# GIRA_BENCH_SERVER_CORES ("0-1 2-3 4-5 6-7": one core list per server, as many servers as
# lists at most), GIRA_BENCH_PG_CPUS (8-11), GIRA_BENCH_WRK_CPUS (12-13), GIRA_BENCH_COUNTS
# ("1 2 4": the server counts run), GIRA_BENCH_SECONDS (10), GIRA_BENCH_RUNS (3),
# GIRA_BENCH_PLAYERS (100000), GIRA_BENCH_SESSIONS (1000: the players the reports pick from; with
# more, two servers' batches less often hold one player's row at once), GIRA_BENCH_RID (1: each report with a request id, as the game
# sends), GIRA_BENCH_PEER=1 (the PHP peer's saves on the first server's cores, its start.sh
# needs root for its packages). Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source bench/common.sh
build="${1:-build-rel}"
server="$build/server/gira-server"
tool="$build/bench/bench_server_tool"
need_built "$server" "$tool"
command -v pgbench >/dev/null || { echo "pgbench is missing (postgresql-contrib)"; exit 1; }

read -r -a server_cores <<<"${GIRA_BENCH_SERVER_CORES:-0-1 2-3 4-5 6-7}"
pg_cpus="${GIRA_BENCH_PG_CPUS:-8-11}"
wrk_cpus="${GIRA_BENCH_WRK_CPUS:-12-13}"
read -r -a counts <<<"${GIRA_BENCH_COUNTS:-1 2 4}"
duration="${GIRA_BENCH_SECONDS:-10}"
runs="${GIRA_BENCH_RUNS:-3}"
players="${GIRA_BENCH_PLAYERS:-100000}"
session_count="${GIRA_BENCH_SESSIONS:-1000}"
export GIRA_BENCH_RID="${GIRA_BENCH_RID:-1}"
peer="${GIRA_BENCH_PEER_DIR:-$root/../../shared/peers/php-baseline}"
[ -d "$peer" ] || peer=/work/shared/peers/php-baseline
work=$(fresh_dir "$build/bench-pg-scale")
pids=()
pg_started=0
peer_started=0
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  if [ "$peer_started" -eq 1 ]; then "$peer/stop.sh" >/dev/null 2>&1 || true; fi
  if [ "$pg_started" -eq 1 ]; then stop_test_services; fi
}
trap cleanup EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }
hz=$(getconf CLK_TCK)

# cpu_ticks PID...: the user + system clock ticks the processes (and their threads) have used.
cpu_ticks() {
  local p sum=0
  for p in "$@"; do
    [ -r "/proc/$p/stat" ] || continue
    sum=$((sum + $(awk '{print $14 + $15}' "/proc/$p/stat")))
  done
  echo "$sum"
}
pg_pids() { echo "$pg_master $(pgrep -P "$pg_master" | tr '\n' ' ')"; }

# start_servers DB N: N servers on DB, server i on ${server_cores[i]}; sets urls and pids.
start_servers() {
  local db="$1" n="$2" i
  urls=()
  for ((i = 0; i < n; i++)); do
    taskset -c "${server_cores[i]}" "$server" --listen 127.0.0.1:0 --db "$db" \
      --allow-unverified-scores >"$work/server$i.out" 2>"$work/server$i.log" &
    pids+=($!)
    # A loaded machine may take a while to open a server's connections.
    for _ in $(seq 300); do grep -q '^listening on' "$work/server$i.out" 2>/dev/null && break; sleep 0.1; done
    listening_port "$work/server$i.out" "$work/server$i.log"
    urls+=("http://127.0.0.1:$port")
  done
}
stop_servers() {
  local p
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  pids=()
}

# measure NAME SCRIPT: wrk with SCRIPT against every url at once (64 connections split between
# them); prints and keeps "NAME req/s p99_ms server_us_per_request db_us_per_request".
measure() {
  local name="$1" script="$2" n=${#urls[@]} i raws=() wrks=()
  local s0 d0=0 s1 d1=0
  s0=$(cpu_ticks "${pids[@]}")
  if [ -n "${pg_master:-}" ]; then d0=$(cpu_ticks $(pg_pids)); fi
  for ((i = 0; i < n; i++)); do
    raws+=("$work/raw-$name-$i.txt")
    GIRA_BENCH_SESSIONS="$sessions" timeout -k 2 $((duration + 20)) \
      taskset -c "$wrk_cpus" wrk -t1 -c$((64 / n)) -d"${duration}s" --timeout 5s --latency \
      -s "$script" "${urls[i]}" >"${raws[i]}" 2>&1 &
    wrks+=($!)
  done
  wait "${wrks[@]}" || true
  s1=$(cpu_ticks "${pids[@]}")
  if [ -n "${pg_master:-}" ]; then d1=$(cpu_ticks $(pg_pids)); fi
  local rps p99 bad
  rps=$(cat "${raws[@]}" | awk '/Requests\/sec/ {s += $2} END {printf "%.0f", s}')
  p99=$(cat "${raws[@]}" | awk '$1 == "99%" {v = $2 + 0; if ($2 ~ /us$/) v /= 1000;
    else if ($2 ~ /[^m]s$/) v *= 1000; if (v > m) m = v} END {printf "%.1f", m}')
  bad=$(cat "${raws[@]}" | awk '/non2xx=/ {for (i = 1; i <= NF; i++) if ($i ~ /^(non2xx|sockerr|bad)=/) {
    split($i, kv, "="); s += kv[2]}} /Non-2xx/ {s += $NF} END {print s + 0}')
  local done_requests
  done_requests=$(awk -v r="$rps" -v d="$duration" 'BEGIN {print r * d}')
  local sus dus
  sus=$(awk -v t=$((s1 - s0)) -v n="$done_requests" -v hz="$hz" 'BEGIN {printf "%.0f", n ? t / hz * 1e6 / n : 0}')
  dus=$(awk -v t=$((d1 - d0)) -v n="$done_requests" -v hz="$hz" 'BEGIN {printf "%.0f", n ? t / hz * 1e6 / n : 0}')
  printf "  %-22s %8s req/s  p99 %6s ms  bad %s  servers %4s µs, database %4s µs of CPU a request  (load %s)\n" \
    "$name" "$rps" "$p99" "$bad" "$sus" "$dus" "$(load)"
  echo "$name $rps $p99 $sus $dus" >>"$work/figures"
}

median() {  # NAME COLUMN
  awk -v n="$1" -v c="$2" '$1 == n {print $c}' "$work/figures" | sort -n |
    awk '{v[NR] = $1} END {print NR ? v[int((NR + 1) / 2)] : "-"}'
}

echo "== servers on ${server_cores[*]}, PostgreSQL on $pg_cpus, wrk on $wrk_cpus; $players players," \
  "${duration}s runs, $runs rounds; $(nproc) cores here; load $(load)"
start_pinned_postgres "$work/services" "$pg_cpus" || { echo "PostgreSQL did not start"; exit 1; }
pg_started=1
pg_master=$(head -n 1 "$pg_data/postmaster.pid")
"$tool" seed "$GIRA_TEST_PG" "$players" "$work/sessions.txt" "$session_count" >/dev/null
"$tool" seed "$work/seed.db" "$players" "$work/sessions-sqlite.txt" "$session_count" >/dev/null

# PostgreSQL's commit ceiling: small transactions, each one durable commit, from 64 clients.
cat >"$work/commit.sql" <<'EOF'
\set id random(1, 10000)
UPDATE bench_commits SET n = n + 1 WHERE id = :id;
EOF
psql -q "$GIRA_TEST_PG" -c "CREATE TABLE bench_commits (id INT PRIMARY KEY, n BIGINT NOT NULL);
  INSERT INTO bench_commits SELECT g, 0 FROM generate_series(1, 10000) g;" >/dev/null
ceiling=$(taskset -c "$wrk_cpus" pgbench -n -c 64 -j 2 -T "$duration" -f "$work/commit.sql" \
  "$GIRA_TEST_PG" 2>/dev/null | awk '/^tps/ {printf "%.0f", $3}')
echo "  pgbench commit ceiling: $ceiling commits/s  (load $(load))"

for ((r = 1; r <= runs; r++)); do
  echo "-- round $r"
  pg_master_saved=$pg_master
  pg_master=""
  rm -f "$work"/run.db*
  cp "$work/seed.db" "$work/run.db"
  sessions="$work/sessions-sqlite.txt"
  start_servers "$work/run.db" 1
  measure sqlite-save bench/server-save.lua
  measure sqlite-rank bench/server-load.lua
  stop_servers
  pg_master=$pg_master_saved
  sessions="$work/sessions.txt"
  for n in "${counts[@]}"; do
    [ "$n" -le "${#server_cores[@]}" ] || continue
    start_servers "$GIRA_TEST_PG" "$n"
    measure "pg-$n-save" bench/server-save.lua
    if [ "$n" = 1 ]; then measure pg-1-rank bench/server-load.lua; fi
    stop_servers
  done
done

if [ "${GIRA_BENCH_PEER:-0}" = 1 ]; then
  echo "-- the PHP peer on ${server_cores[0]}"
  peer_runs=0
  if taskset -c "${server_cores[0]}" "$peer/start.sh" 18080 >"$work/peer-start.log" 2>&1; then
    peer_started=1
    "$peer/seed.sh" "$players" >"$work/peer-seed.log"
    peer_runs=$runs
  else
    echo "  the peer did not start:"; tail -n 5 "$work/peer-start.log"
  fi
  for ((r = 1; r <= peer_runs; r++)); do
    (cd "$peer/lua" && GIRA_BENCH_SESSIONS="$work/sessions.txt" timeout -k 2 $((duration + 20)) taskset -c "$wrk_cpus" wrk -t2 -c64 \
      -d"${duration}s" --timeout 5s -s app.lua "http://127.0.0.1:18080/" -- saveScoreV2 "$players") \
      >"$work/raw-peer-$r.txt" 2>&1 || true
    rps=$(awk '/Requests\/sec/ {printf "%.0f", $2}' "$work/raw-peer-$r.txt")
    echo "  peer-save              $rps req/s  (load $(load))"
    echo "peer-save $rps - - -" >>"$work/figures"
  done
fi

one=$(median pg-1-save 2)
echo
echo "| figure | req/s (median) | p99 ms | servers' CPU µs a request | database's CPU µs a request |"
echo "|---|---|---|---|---|"
for name in sqlite-save sqlite-rank pg-1-save pg-2-save pg-4-save pg-1-rank peer-save; do
  grep -q "^$name " "$work/figures" || continue
  echo "| $name | $(median "$name" 2) | $(median "$name" 3) | $(median "$name" 4) | $(median "$name" 5) |"
done
echo
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b + 0 > 0 && a != "-") printf "%.2fx", a / b; else print "-"}'; }
echo "PostgreSQL commit ceiling (pgbench): $ceiling commits/s"
for n in 2 4; do
  if grep -q "^pg-$n-save " "$work/figures"; then
    echo "$n servers / one: $(ratio "$(median "pg-$n-save" 2)" "$one")"
  fi
done
echo "PostgreSQL rankings / SQLite's, one server: $(ratio "$(median pg-1-rank 2)" "$(median sqlite-rank 2)")"
echo "Server CPU a save, PostgreSQL / SQLite: $(ratio "$(median pg-1-save 4)" "$(median sqlite-save 4)")"
if grep -q "^peer-save " "$work/figures"; then
  echo "PostgreSQL one server / the PHP peer: $(ratio "$one" "$(median peer-save 2)")"
fi
echo "load at the end: $(load)"
