#!/usr/bin/env bash
# Saves during a login flood: proved score reports (bench/server-save-proved.lua) alone, logins
# (bench/server-login.lua) alone, then both at once against one default gira-server, each phase
# on a fresh copy of one seeded SQLite database. Prints the saves' rate with the flood as a share
# of their rate alone, and the logins' rate alone as a share of the hash ceiling (the hashing
# pool's threads, one per usable core but one, times what one core hashes alone).
#   flock /work/bench.lock bash bench/server-login-flood.sh BUILD_DIR
# GIRA_BENCH_RUNS (3), GIRA_BENCH_SECONDS (5), GIRA_BENCH_PLAYERS (100000), GIRA_BENCH_LEVEL
# (lvl3_1), GIRA_BENCH_SERVER_CPUS (0-3), GIRA_BENCH_SAVE_CPUS (4), GIRA_BENCH_LOGIN_CPUS (5).
# Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build="${1:?usage: bench/server-login-flood.sh BUILD_DIR}"
server="$build/server/gira-server"
tool="$build/bench/bench_server_tool"
need_built "$server" "$tool"

runs="${GIRA_BENCH_RUNS:-3}"
duration="${GIRA_BENCH_SECONDS:-5}"
players="${GIRA_BENCH_PLAYERS:-100000}"
level="${GIRA_BENCH_LEVEL:-lvl3_1}"
server_cpus="${GIRA_BENCH_SERVER_CPUS:-0-3}"
save_cpus="${GIRA_BENCH_SAVE_CPUS:-4}"
login_cpus="${GIRA_BENCH_LOGIN_CPUS:-5}"
work=$(fresh_dir "$build/bench-login-flood")
server_pid=""
trap stop_bench_services EXIT

bench_plays "$work" "$players" "$level" 2
cores=$(taskset -c "$server_cpus" nproc)
hash_threads=$((cores > 1 ? cores - 1 : 1))
# What one core hashes alone, on the first server core.
first_cpu="${server_cpus%%[-,]*}"
taskset -c "$first_cpu" "$tool" hash 1 12 | tee "$work/hash.txt"
per_core=$(sed -E 's/.*: ([0-9.]+) per second.*/\1/' "$work/hash.txt")
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

saves() { save_run "$1" "$save_cpus" 1 "$duration" 1; }  # OUT: a run of proved saves
logins() {  # OUT
  GIRA_BENCH_PLAYERS="$players" taskset -c "$login_cpus" wrk -t1 -c32 -d"${duration}s" \
    --timeout 10s -s bench/server-login.lua "http://127.0.0.1:$port" >"$1" 2>&1
}

for ((r = 1; r <= runs; r++)); do
  for phase in saves logins both; do
    rm -f "$work"/run.db*
    cp "$work/seed.db" "$work/run.db"
    taskset -c "$server_cpus" "$server" --listen 127.0.0.1:0 --db "$work/run.db" \
      >"$work/server.out" 2>"$work/server.log" &
    server_pid=$!
    listening_port "$work/server.out" "$work/server.log"
    case "$phase" in
      saves) saves "$work/saves.txt"; s=$(wrk_rate "$work/saves.txt"); l=0 ;;
      logins) logins "$work/logins.txt"; s=0; l=$(wrk_rate "$work/logins.txt") ;;
      both)
        saves "$work/saves.txt" & sp=$!
        logins "$work/logins.txt" & lp=$!
        wait "$sp" "$lp"
        s=$(wrk_rate "$work/saves.txt"); l=$(wrk_rate "$work/logins.txt") ;;
    esac
    kill -TERM "$server_pid"
    wait "$server_pid" || true
    server_pid=""
    printf "run %d  %-7s saves %10s/s  logins %8s/s\n" "$r" "$phase" "$s" "$l"
    echo "$phase $s $l" >>"$work/figures"
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
median() {  # PHASE COLUMN
  awk -v p="$1" -v c="$2" '$1 == p {print $c}' "$work/figures" | sort -n |
    awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
alone=$(median saves 2)
flood=$(median both 2)
logins_alone=$(median logins 3)
logins_flood=$(median both 3)
ceiling=$(awk -v t="$hash_threads" -v p="$per_core" 'BEGIN {printf "%.1f", t * p}')
awk -v a="$alone" -v f="$flood" -v la="$logins_alone" -v lf="$logins_flood" -v c="$ceiling" \
  -v t="$hash_threads" -v p="$per_core" 'BEGIN {
  printf "saves alone %s/s, during the login flood %s/s: %.0f %%\n", a, f, 100 * f / a
  printf "logins alone %s/s (flood: %s/s); hash ceiling %d threads x %s/s = %s/s: %.0f %%\n",
    la, lf, t, p, c, 100 * la / c }'
