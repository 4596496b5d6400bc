#!/usr/bin/env bash
# Durable score reports on the SQLite store, builds side by side: wrk runs of saveScoreV2.php
# against each given gira-server in turn (alternating, each run on a fresh copy of one seeded
# database), each beside the disk's one-fsync-per-commit rate measured just before it (the
# ceiling of a store that syncs each commit in turn), and medians.
#   bash bench/server-save.sh BUILD_DIR [SERVER...]
# Each SERVER is another gira-server binary (an older build, say); BUILD_DIR's own comes first.
# GIRA_BENCH_RUNS (3), GIRA_BENCH_SECONDS (5), GIRA_BENCH_PLAYERS (100000), GIRA_BENCH_SESSIONS
# (1000, the players the reports pick from), GIRA_BENCH_RID=1 (each report with a request id),
# GIRA_BENCH_SERVER_CPUS (0-3) and GIRA_BENCH_WRK_CPUS (4-5) set the runs. Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/listening-port.sh
build="${1:?usage: bench/server-save.sh BUILD_DIR [SERVER...]}"
shift
servers=("$build/server/gira-server" "$@")
tool="$build/bench/bench_server_tool"
for s in "${servers[@]}" "$tool"; do [ -x "$s" ] || { echo "missing $s"; exit 1; }; done
command -v wrk >/dev/null || { echo "wrk is missing (tools/install-deps.sh)"; exit 1; }

runs="${GIRA_BENCH_RUNS:-3}"
duration="${GIRA_BENCH_SECONDS:-5}"
players="${GIRA_BENCH_PLAYERS:-100000}"
sessions="${GIRA_BENCH_SESSIONS:-1000}"
server_cpus="${GIRA_BENCH_SERVER_CPUS:-0-3}"
wrk_cpus="${GIRA_BENCH_WRK_CPUS:-4-5}"
work="$build/bench-save"
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

"$tool" seed "$work/seed.db" "$players" "$work/sessions.txt" "$sessions"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

for ((r = 1; r <= runs; r++)); do
  for i in "${!servers[@]}"; do
    # The disk's rate moves with the other work on the machine: taken again before each run.
    fsyncs=$("$tool" fsync "$work" 1 | awk '{print $3}')
    rm -f "$work"/run.db*
    cp "$work/seed.db" "$work/run.db"
    taskset -c "$server_cpus" "${servers[$i]}" --listen 127.0.0.1:0 --db "$work/run.db" \
      --allow-unverified-scores >"$work/server.out" 2>"$work/server.log" &
    server_pid=$!
    listening_port "$work/server.out" "$work/server.log"
    out=$(GIRA_BENCH_SESSIONS="$work/sessions.txt" taskset -c "$wrk_cpus" wrk -t2 -c32 \
      -d"${duration}s" --latency -s bench/server-save.lua "http://127.0.0.1:$port")
    kill -TERM "$server_pid"
    wait "$server_pid" || true
    server_pid=""
    rps=$(echo "$out" | awk '/Requests\/sec/ {print $2}')
    # wrk prints latencies as 812.00us, 13.61ms or 1.02s: kept in ms
    p99=$(echo "$out" | awk '$1 == "99%" {v = $2 + 0; if ($2 ~ /us$/) v /= 1000; else if ($2 ~ /[^m]s$/) v *= 1000; print v}')
    non2xx=$(echo "$out" | awk '/Non-2xx/ {print $NF}')
    ratio=$(awk -v a="$rps" -v b="$fsyncs" 'BEGIN {printf "%.2f", a / b}')
    printf "run %d  server %d  %10s req/s  p99 %8s ms  non-2xx %s  fsyncs/s %s  ratio %s\n" \
      "$r" "$i" "$rps" "$p99" "${non2xx:-0}" "$fsyncs" "$ratio"
    echo "$i $rps $p99 $ratio" >>"$work/figures"
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in "${!servers[@]}"; do
  rps=$(awk -v s="$i" '$1 == s {print $2}' "$work/figures" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
  p99=$(awk -v s="$i" '$1 == s {print $3}' "$work/figures" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
  ratio=$(awk -v s="$i" '$1 == s {print $4}' "$work/figures" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
  printf "median server %d (%s): %s req/s, p99 %s ms, %sx the fsync rate\n" "$i" "${servers[$i]}" "$rps" "$p99" "$ratio"
done
