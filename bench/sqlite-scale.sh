#!/usr/bin/env bash
# Durable score reports on SQLite at two database sizes side by side: wrk runs of
# saveScoreV2.php (bench/server-save.lua) against a gira-server, alternating between a fresh
# copy of a 100 000-player database and of a 1 000 000-player one, then the medians and the
# large database's rate and p99 as a share of the small one's.
#   bash bench/sqlite-scale.sh BUILD_DIR [SERVER...]
# Each SERVER is another gira-server binary (an older build, say), run in turn with BUILD_DIR's
# own at each size.
# The seeded databases are kept in BUILD_DIR/bench-sqlite-seed and used again by later runs
# (seeding a million players takes about a minute); they are made again when missing, older
# than 20 hours (their sessions last a day) or with GIRA_BENCH_RESEED=1.
# GIRA_BENCH_RUNS (5), GIRA_BENCH_SECONDS (10), GIRA_BENCH_SIZES ("100000 1000000", the first
# is the one the others are compared with), GIRA_BENCH_SESSIONS (1000, the players the reports
# pick from), GIRA_BENCH_SERVER_CPUS (0-3), GIRA_BENCH_WRK_CPUS (4-5), and GIRA_BENCH_SERVER_ARGS
# (more gira-server flags) set the runs; GIRA_BENCH_NICE=-5 runs the server and wrk at that nice
# level (root only), above the builds a shared machine runs at nice 5 on the same cores. Not
# part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build="${1:?usage: bench/sqlite-scale.sh BUILD_DIR [SERVER...]}"
shift
servers=("$build/server/gira-server" "$@")
tool="$build/bench/bench_server_tool"
need_built "${servers[@]}" "$tool"

runs="${GIRA_BENCH_RUNS:-5}"
duration="${GIRA_BENCH_SECONDS:-10}"
read -r -a sizes <<<"${GIRA_BENCH_SIZES:-100000 1000000}"
sessions="${GIRA_BENCH_SESSIONS:-1000}"
server_cpus="${GIRA_BENCH_SERVER_CPUS:-0-3}"
wrk_cpus="${GIRA_BENCH_WRK_CPUS:-4-5}"
read -r -a extra <<<"${GIRA_BENCH_SERVER_ARGS:-}"
prio=(nice -n "${GIRA_BENCH_NICE:-0}")
seeds="$build/bench-sqlite-seed"
mkdir -p "$seeds"
seeds=$(cd "$seeds" && pwd)
work=$(fresh_dir "$build/bench-sqlite")
server_pid=""
trap stop_bench_services EXIT

for n in "${sizes[@]}"; do
  db="$seeds/p$n.db"
  if [ "${GIRA_BENCH_RESEED:-0}" = 1 ] || [ ! -f "$db" ] || [ ! -f "$seeds/p$n.sessions" ] ||
    [ -n "$(find "$db" -mmin +1200)" ]; then
    rm -f "$db" "$db"-wal "$db"-shm "$seeds/p$n.sessions"
    "$tool" seed "$db.new" "$n" "$seeds/p$n.sessions" "$sessions"
    # The store has checkpointed and removed its log on closing: one file to copy.
    mv "$db.new" "$db"
  fi
  echo "p$n.db: $(du -m "$db" | cut -f1) MB"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

for ((r = 1; r <= runs; r++)); do
  for n in "${sizes[@]}"; do
    for i in "${!servers[@]}"; do
      rm -f "$work"/run.db*
      cp "$seeds/p$n.db" "$work/run.db"
      # On the disk before the server starts: a server's database file is not hundreds of MB
      # of unwritten pages, which its first checkpoint's sync would have to write out.
      sync "$work/run.db"
      "${prio[@]}" taskset -c "$server_cpus" "${servers[$i]}" --listen 127.0.0.1:0 --db "$work/run.db" \
        --allow-unverified-scores "${extra[@]}" >"$work/server.out" 2>"$work/server.log" &
      server_pid=$!
      listening_port "$work/server.out" "$work/server.log"
      read -r busy0 total0 <<<"$(busy_ticks "$server_cpus")"
      out=$(GIRA_BENCH_SESSIONS="$seeds/p$n.sessions" "${prio[@]}" taskset -c "$wrk_cpus" wrk -t2 -c32 \
        -d"${duration}s" --latency -s bench/server-save.lua "http://127.0.0.1:$port")
      read -r busy1 total1 <<<"$(busy_ticks "$server_cpus")"
      wal=$(du -m "$work/run.db-wal" 2>/dev/null | cut -f1)
      # The server's own CPU time (user + system clock ticks) over its life, per report.
      ticks=$(awk '{print $14 + $15}' "/proc/$server_pid/stat")
      kill -TERM "$server_pid"
      wait "$server_pid" || true
      server_pid=""
      rps=$(wrk_rate <<<"$out")
      p99=$(wrk_p99 <<<"$out")
      bad=$(echo "$out" | sed -nE 's/^RESULT .* non2xx=([0-9]+) sockerr=([0-9]+) bad=([0-9]+).*/\1 \2 \3/p' |
        awk '{print $1 + $2 + $3}')
      sent=$(echo "$out" | awk '/requests in/ {print $1}')
      cpu=$(awk -v t="$ticks" -v n="$sent" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.0f", n ? t * 1e6 / hz / n : 0}')
      busy=$(awk -v b=$((busy1 - busy0)) -v t=$((total1 - total0)) 'BEGIN {printf "%.0f", t ? 100 * b / t : 0}')
      printf "run %d  server %d  %8s players  %10s req/s  p99 %8s ms  bad %s  cores busy %s %%  %s us CPU a report  log %s MB  (load %s)\n" \
        "$r" "$i" "$n" "$rps" "$p99" "${bad:-?}" "$busy" "$cpu" "${wal:-0}" "$(cut -d' ' -f1-3 /proc/loadavg)"
      echo "$i:$n $rps $p99 $busy $cpu" >>"$work/figures"
    done
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
med() { awk -v s="$1" -v f="$2" '$1 == s {print $f}' "$work/figures" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
base="${sizes[0]}"
for i in "${!servers[@]}"; do
  for n in "${sizes[@]}"; do
    printf "median server %d, %8s players: %s req/s, p99 %s ms, server cores %s %% busy, %s us CPU a report; %sx the rate and %sx the p99 of %s (%s)\n" \
      "$i" "$n" "$(med "$i:$n" 2)" "$(med "$i:$n" 3)" "$(med "$i:$n" 4)" "$(med "$i:$n" 5)" \
      "$(awk -v a="$(med "$i:$n" 2)" -v b="$(med "$i:$base" 2)" 'BEGIN {printf "%.2f", a / b}')" \
      "$(awk -v a="$(med "$i:$n" 3)" -v b="$(med "$i:$base" 3)" 'BEGIN {printf "%.2f", a / b}')" \
      "$base" "${servers[$i]}"
  done
done
