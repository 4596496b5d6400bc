#!/usr/bin/env bash
# Durable score reports, builds side by side: wrk runs of saveScoreV2.php against each given
# gira-server in turn (alternating), each beside how busy the server's cores were (from
# /proc/stat) and the disk's one-fsync-per-commit rate measured just before it (the ceiling of a
# store that syncs each commit in turn), and medians. On SQLite each run has a fresh copy of one
# seeded database; with GIRA_BENCH_PG=1 all runs share one seeded database that PostgreSQL 15
# (tools/test-services.sh) serves from the servers' own cores.
#   bash bench/server-save.sh BUILD_DIR [SERVER...]
# Each SERVER is another gira-server binary (an older build, say); BUILD_DIR's own comes first.
# GIRA_BENCH_RUNS (3), GIRA_BENCH_SECONDS (5), GIRA_BENCH_PLAYERS (100000), GIRA_BENCH_SESSIONS
# (1000, the players the reports pick from), GIRA_BENCH_RID=1 (each report with a request id),
# GIRA_BENCH_PG=1 (the PostgreSQL store), GIRA_BENCH_READS=1 (ranking reads,
# bench/server-load.lua, instead of score reports), GIRA_BENCH_SERVER_CPUS (0-3) and
# GIRA_BENCH_WRK_CPUS (4-5) set the runs. Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build="${1:?usage: bench/server-save.sh BUILD_DIR [SERVER...]}"
shift
servers=("$build/server/gira-server" "$@")
tool="$build/bench/bench_server_tool"
need_built "${servers[@]}" "$tool"

runs="${GIRA_BENCH_RUNS:-3}"
duration="${GIRA_BENCH_SECONDS:-5}"
players="${GIRA_BENCH_PLAYERS:-100000}"
sessions="${GIRA_BENCH_SESSIONS:-1000}"
server_cpus="${GIRA_BENCH_SERVER_CPUS:-0-3}"
wrk_cpus="${GIRA_BENCH_WRK_CPUS:-4-5}"
pg="${GIRA_BENCH_PG:-0}"
work=$(fresh_dir "$build/bench-save")
server_pid=""
pg_started=0
trap stop_bench_services EXIT

if [ "$pg" = 1 ]; then
  pg_started=1
  start_pinned_postgres "$work/services" "$server_cpus" || { echo "PostgreSQL did not start"; exit 1; }
  "$tool" seed "$GIRA_TEST_PG" "$players" "$work/sessions.txt" "$sessions"
else
  "$tool" seed "$work/seed.db" "$players" "$work/sessions.txt" "$sessions"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
script=bench/server-save.lua
[ "${GIRA_BENCH_READS:-0}" = 1 ] && script=bench/server-load.lua

for ((r = 1; r <= runs; r++)); do
  for i in "${!servers[@]}"; do
    # The disk's rate moves with the other work on the machine: taken again before each run.
    fsyncs=$("$tool" fsync "$work" 1 | awk '{print $3}')
    db="${GIRA_TEST_PG:-}"
    if [ "$pg" != 1 ]; then
      rm -f "$work"/run.db*
      cp "$work/seed.db" "$work/run.db"
      db="$work/run.db"
    fi
    taskset -c "$server_cpus" "${servers[$i]}" --listen 127.0.0.1:0 --db "$db" \
      --allow-unverified-scores >"$work/server.out" 2>"$work/server.log" &
    server_pid=$!
    listening_port "$work/server.out" "$work/server.log"
    read -r busy0 total0 <<<"$(busy_ticks "$server_cpus")"
    out=$(GIRA_BENCH_SESSIONS="$work/sessions.txt" taskset -c "$wrk_cpus" wrk -t2 -c32 \
      -d"${duration}s" --latency -s "$script" "http://127.0.0.1:$port")
    read -r busy1 total1 <<<"$(busy_ticks "$server_cpus")"
    kill -TERM "$server_pid"
    wait "$server_pid" || true
    server_pid=""
    rps=$(wrk_rate <<<"$out")
    p99=$(wrk_p99 <<<"$out")
    bad=$(echo "$out" | sed -nE 's/^RESULT .* non2xx=([0-9]+) sockerr=([0-9]+) bad=([0-9]+).*/\1 \2 \3/p' |
      awk '{print $1 + $2 + $3}')
    # server-load.lua prints no RESULT line: wrk's own count of other statuses then.
    [ -n "$bad" ] || bad=$(echo "$out" | awk '/Non-2xx/ {n = $NF} END {print n + 0}')
    busy=$(awk -v b=$((busy1 - busy0)) -v t=$((total1 - total0)) 'BEGIN {printf "%.0f", t ? 100 * b / t : 0}')
    ratio=$(awk -v a="$rps" -v b="$fsyncs" 'BEGIN {printf "%.2f", a / b}')
    printf "run %d  server %d  %10s req/s  p99 %8s ms  bad %s  cores busy %s %%  fsyncs/s %s  ratio %s  (load %s)\n" \
      "$r" "$i" "$rps" "$p99" "${bad:-?}" "$busy" "$fsyncs" "$ratio" "$(cut -d' ' -f1-3 /proc/loadavg)"
    echo "$i $rps $p99 $busy $ratio" >>"$work/figures"
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
med() { awk -v s="$1" -v f="$2" '$1 == s {print $f}' "$work/figures" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
for i in "${!servers[@]}"; do
  printf "median server %d (%s): %s req/s, p99 %s ms, server cores %s %% busy, %sx the fsync rate\n" \
    "$i" "${servers[$i]}" "$(med "$i" 2)" "$(med "$i" 3)" "$(med "$i" 4)" "$(med "$i" 5)"
done
