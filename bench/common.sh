# Sourced by the server benches.

# listening_port OUT LOG: waits (up to 10 s) for the "listening on 127.0.0.1:PORT" line a
# gira-server started with --listen 127.0.0.1:0 writes to OUT, and sets $port; when none comes,
# prints LOG and exits.
listening_port() {
  local out="$1" log="$2"
  for _ in $(seq 100); do
    grep -q '^listening on' "$out" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$out")
  [ -n "$port" ] || { echo "server did not start"; cat "$log"; exit 1; }
}

# busy_ticks CPUS: "BUSY TOTAL", the clock ticks the listed cores ("0-3", "4,5", as taskset takes
# them) have spent busy (all but idle and iowait) and in all, from /proc/stat.
busy_ticks() {
  awk -v list="$1" 'BEGIN {
      n = split(list, parts, ",")
      for (i = 1; i <= n; i++) {
        if (split(parts[i], r, "-") == 2) { for (c = r[1]; c <= r[2]; c++) want["cpu" c] = 1 }
        else want["cpu" parts[i]] = 1
      }
    }
    $1 in want { idle += $5 + $6; for (i = 2; i <= 9; i++) total += $i }
    END { print total - idle, total }' /proc/stat
}

# start_pinned_postgres DIR CPUS: PostgreSQL 15 as the tests start it (tools/test-services.sh:
# sets GIRA_TEST_PG; stop_test_services stops it), its processes moved onto CPUS, the cores the
# servers have; fails when it did not start.
start_pinned_postgres() {
  # shellcheck source=../tools/test-services.sh
  source tools/test-services.sh
  start_test_services "$1"
  [ -n "${GIRA_TEST_PG:-}" ] || return 1
  local master pid
  master=$(head -n 1 "$pg_data/postmaster.pid")
  for pid in "$master" $(pgrep -P "$master"); do taskset -a -p -c "$2" "$pid" >/dev/null; done
}

# need_built FILE...: each must be a built binary, and wrk installed; else says what is missing
# and exits.
need_built() {
  local f
  for f in "$@"; do [ -x "$f" ] || { echo "build $f first"; exit 1; }; done
  command -v wrk >/dev/null || { echo "wrk is missing (tools/install-deps.sh)"; exit 1; }
}

# fresh_dir DIR: DIR made empty (and made if missing); prints its absolute path.
fresh_dir() {
  rm -rf "$1"
  mkdir -p "$1"
  (cd "$1" && pwd)
}

# stop_bench_services: the exit trap of a bench with one server at a time ($server_pid, empty
# when none runs) and PostgreSQL when it started one ($pg_started = 1).
stop_bench_services() {
  if [ -n "${server_pid:-}" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ "${pg_started:-0}" -eq 1 ]; then stop_test_services; fi
}

# bench_plays WORK PLAYERS LEVEL ROUNDS: a seeded store (WORK/seed.db, players player1..PLAYERS,
# as bench_server_tool seed makes them) and ROUNDS distinct proved plays of LEVEL for each
# player in WORK/plays.txt (bench_server_tool plays). Uses $tool.
bench_plays() {
  "$tool" seed "$1/seed.db" "$2" "$1/sessions.txt" 0
  "$tool" plays "$1/seed.db" "$3" "$2" "$1/plays.txt" "$4"
}

# save_run OUT CPUS THREADS SECONDS REPLAY [RESUME]: one wrk run (THREADS threads, 32
# connections, pinned to CPUS) of the score reports in $work/plays.txt (bench/server-save-
# proved.lua; REPLAY 0: without their replays) against 127.0.0.1:$port, its output in OUT.
# RESUME: the file where the run goes on from the last one and says where it stopped.
save_run() {
  GIRA_BENCH_PLAYS="$work/plays.txt" GIRA_BENCH_REPLAY="$5" GIRA_BENCH_WRK_THREADS="$3" \
    GIRA_BENCH_RESUME="${6:-}" taskset -c "$2" wrk -t"$3" -c32 -d"$4s" --latency \
    -s bench/server-save-proved.lua "http://127.0.0.1:$port" >"$1" 2>&1
}

# wrk_rate [OUT] / wrk_p99 [OUT]: a wrk run's requests a second, and its 99th percentile latency
# in ms (wrk --latency prints 812.00us, 13.61ms or 1.02s), from the file OUT or standard input.
wrk_rate() { awk '/Requests\/sec/ {print $2}' "${1:--}"; }
wrk_p99() {
  awk '$1 == "99%" {v = $2 + 0; if ($2 ~ /us$/) v /= 1000; else if ($2 ~ /[^m]s$/) v *= 1000; print v}' "${1:--}"
}
