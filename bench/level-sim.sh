#!/usr/bin/env bash
# Whole levels simulated, side by side: the judge of BUILD_DIR (bench_level_sim: the live judge on
# the level's plan, the same with a fresh plan, the plan alone, the batch form) and, with
# BEFORE_DIR, the stage of an older build judging on its own (its levelSimulation), run one after
# the other ROUNDS times (default 2), 3 repetitions each. Prints one table of the medians of CPU
# time per play, the ratios and the load average at the start and the end.
# Usage: bash bench/level-sim.sh BUILD_DIR [BEFORE_DIR]   (Release builds with GIRA_BENCH=ON)
set -euo pipefail
build="${1:?usage: bench/level-sim.sh BUILD_DIR [BEFORE_DIR]}"
before="${2:-}"
rounds="${ROUNDS:-2}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for bin in "$build/bench/bench_level_sim" ${before:+"$before/bench/bench_level_sim"}; do
    [ -x "$bin" ] || { echo "level-sim: $bin missing (build it first)"; exit 1; }
done
run() {  # run NAME BINARY FILTER
    "$2" --benchmark_filter="$3" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
        --benchmark_format=json >"$out/$1.json" 2>/dev/null
}
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
for r in $(seq "$rounds"); do
    [ -z "$before" ] || run "before$r" "$before/bench/bench_level_sim" levelSimulation
    run "judge$r" "$build/bench/bench_level_sim" 'judge|Plan'
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)
python3 - "$out" "$rounds" "$load_start" "$load_end" <<'EOF'
import json, sys, statistics
out, rounds, start, end = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
rows = {}  # (benchmark, level index) -> [cpu µs per round]
labels = {}
for kind in ("before", "judge"):
    for r in range(1, rounds + 1):
        try:
            data = json.load(open(f"{out}/{kind}{r}.json"))
        except FileNotFoundError:
            continue
        for b in data["benchmarks"]:
            if b.get("aggregate_name") != "median":
                continue
            name, level = b["run_name"].split("/")
            labels[int(level)] = b.get("label", level)
            rows.setdefault((name, int(level)), []).append(b["cpu_time"])
def fig(name, level):
    v = rows.get((name, level))
    return statistics.median(v) if v else None
cols = ["levelSimulation", "judgeSimulation", "judgeSimulationFreshPlan", "levelPlan", "judgePlay"]
heads = ["before: the stage", "judge, level's plan", "judge, fresh plan", "plan alone", "batch"]
print("| level | " + " | ".join(heads) + " | ratio (level's plan) | ratio (fresh plan) |")
print("|---" * (len(cols) + 3) + "|")
for level in sorted(labels):
    cells = []
    for c in cols:
        v = fig(c, level)
        cells.append("—" if v is None else f"{v:.1f} us" if v < 100 else f"{v:.0f} us")
    old = fig("levelSimulation", level)
    ratios = []
    for c in ("judgeSimulation", "judgeSimulationFreshPlan"):
        v = fig(c, level)
        ratios.append("—" if old is None or not v else f"{old / v:.1f}x")
    print(f"| {labels[level]} | " + " | ".join(cells + ratios) + " |")
print(f"\nload average {start} at the start, {end} at the end; medians of {rounds} rounds x 3 repetitions, CPU time")
EOF
