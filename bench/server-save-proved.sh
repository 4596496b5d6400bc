#!/usr/bin/env bash
# Score reports side by side: the PHP peer's saveScoreV2.php (nginx + PHP-FPM + SQLite, no proof,
# ../shared/peers/php-baseline/), a default gira-server (every report carries its replay and is
# re-played before it is kept; copies and too-fast reports refused) and gira-server
# --allow-unverified-scores sent the same figures without replays. Each stack runs one long
# stretch (GIRA_BENCH_SEGMENTS x GIRA_BENCH_SEGMENT_SECONDS, 6 x 10 s) against one server that
# keeps running, wrk going on from where the last segment stopped, so the rate of each segment
# shows whether it holds as the players' plays pile up. Ours start on a fresh copy of one seeded
# database.
#   flock /work/bench.lock taskset -c 0-5 bash bench/server-save-proved.sh [BUILD_DIR]
# BUILD_DIR: a Release build (build-rel). Each report is a distinct play (bench_server_tool
# plays: GIRA_BENCH_PLAYERS players, 100000, each with GIRA_BENCH_ROUNDS plays, 12, of
# GIRA_BENCH_LEVEL, lvl3_1, the busiest to re-play; "all": the levels in turn), none refused.
# GIRA_BENCH_SERVER_CPUS (0-3: both stacks), GIRA_BENCH_WRK_CPUS (4-5), GIRA_BENCH_PEER (the
# peer's directory), GIRA_BENCH_PEER_PORT (18080), GIRA_BENCH_ONLY (both | ours: no peer).
# Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
root=$(pwd)
build="${1:-build-rel}"
server="$build/server/gira-server"
tool="$build/bench/bench_server_tool"
need_built "$server" "$tool"

segments="${GIRA_BENCH_SEGMENTS:-6}"
seconds="${GIRA_BENCH_SEGMENT_SECONDS:-10}"
players="${GIRA_BENCH_PLAYERS:-100000}"
rounds="${GIRA_BENCH_ROUNDS:-12}"
level="${GIRA_BENCH_LEVEL:-lvl3_1}"
server_cpus="${GIRA_BENCH_SERVER_CPUS:-0-3}"
wrk_cpus="${GIRA_BENCH_WRK_CPUS:-4-5}"
peer="${GIRA_BENCH_PEER:-$root/../shared/peers/php-baseline}"
[ -d "$peer" ] || peer=/work/shared/peers/php-baseline
peer_port="${GIRA_BENCH_PEER_PORT:-18080}"
only="${GIRA_BENCH_ONLY:-both}"
work=$(fresh_dir "$build/bench-save-proved")
server_pid=""
peer_started=0
stop_all() {
  stop_bench_services
  if [ "$peer_started" -eq 1 ]; then "$peer/stop.sh" >/dev/null 2>&1 || true; fi
}
trap stop_all EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "== score reports: $players players x $rounds plays of $level; servers on cores" \
  "$server_cpus, wrk -t2 -c32 on $wrk_cpus; $segments x ${seconds}s a stack; $(date -u +%FT%TZ)," \
  "load $(load)"
bench_plays "$work" "$players" "$level" "$rounds"
if [ "$only" = both ]; then
  [ -x "$peer/start.sh" ] || { echo "no PHP peer at $peer"; exit 1; }
  taskset -c "$server_cpus" "$peer/start.sh" "$peer_port" >"$work/peer-start.log" 2>&1 ||
    { cat "$work/peer-start.log"; exit 1; }
  peer_started=1
  "$peer/seed.sh" "$players" >"$work/peer-seed.log"
fi

# segment STACK N: one segment's wrk run against the stack now running; appends
# "STACK N RPS P99_MS REFUSED" to $work/figures.
segment() {
  local out="$work/$1-$2.txt" refused
  case "$1" in
    peer)
      (cd "$peer/lua" && taskset -c "$wrk_cpus" wrk -t2 -c32 -d"${seconds}s" --latency \
        --timeout 5s -s app.lua "http://127.0.0.1:$peer_port/" -- saveScoreV2 "$players") \
        >"$out" 2>&1 || true
      refused=$(sed -nE 's/^RESULT .* non2xx=([0-9]+) sockerr=([0-9]+) bad=([0-9]+).*/\1 \2 \3/p' "$out" |
        awk '{print $1 + $2 + $3}') ;;
    proved) save_run "$out" "$wrk_cpus" 2 "$seconds" 1 "$work/resume" ;;
    trusted) save_run "$out" "$wrk_cpus" 2 "$seconds" 0 "$work/resume" ;;
  esac
  [ "$1" = peer ] || refused=$(awk '/^refused:/ {print $2}' "$out")
  echo "$1 $2 $(wrk_rate "$out") $(wrk_p99 "$out") ${refused:--1}" >>"$work/figures"
  printf "  %-8s segment %d: %9s req/s  p99 %8s ms  refused %s   (load %s)\n" "$1" "$2" \
    "$(wrk_rate "$out")" "$(wrk_p99 "$out")" "${refused:--1}" "$(load)"
}

stacks=(proved trusted)
[ "$only" = both ] && stacks=(peer proved trusted)
for stack in "${stacks[@]}"; do
  echo "$stack (load $(load))"
  rm -f "$work"/run.db* "$work/resume"
  if [ "$stack" != peer ]; then
    cp "$work/seed.db" "$work/run.db"
    flags=()
    [ "$stack" = trusted ] && flags=(--allow-unverified-scores)
    taskset -c "$server_cpus" "$server" --listen 127.0.0.1:0 --db "$work/run.db" "${flags[@]}" \
      >"$work/server.out" 2>"$work/server.log" &
    server_pid=$!
    listening_port "$work/server.out" "$work/server.log"
  fi
  for ((n = 1; n <= segments; n++)); do segment "$stack" "$n"; done
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid"
    wait "$server_pid" || true
    server_pid=""
  fi
done

# Per stack: the mean rate over the segments, the worst segment's p99, the last segment's rate
# as a share of the first's, and the refusals.
summary() {
  awk -v s="$1" '$1 == s {n++; sum += $3; if ($4 > p) p = $4; if (n == 1) first = $3; last = $3;
      r += ($5 < 0) ? 0 : $5}
    END {if (n) printf "%.0f %.2f %.0f %d\n", sum / n, p, 100 * last / first, r; else print "- - - -"}' \
    "$work/figures"
}
echo
echo "== $segments x ${seconds}s a stack; load at the end $(load)"
echo "| stack | req/s (mean of segments) | worst segment p99 | last ÷ first segment | refused | ÷ peer |"
echo "|---|---|---|---|---|---|"
read -r peer_rps _ <<<"$(summary peer)"
for stack in "${stacks[@]}"; do
  read -r rps p99 hold refused <<<"$(summary "$stack")"
  ratio=$(awk -v a="$rps" -v b="$peer_rps" 'BEGIN {if (b == "-" || b == 0) print "-"; else printf "%.1fx", a / b}')
  echo "| $stack | $rps | $p99 ms | $hold % | $refused | $ratio |"
done
