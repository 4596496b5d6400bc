#!/usr/bin/env bash
# Runs each given fuzz target for its time budget; a finding fails the run.
# Usage: tools/run-fuzzers.sh BUILD_DIR fuzz_target...
set -euo pipefail
build="$1"; shift
seconds="${GIRA_FUZZ_SECONDS:-60}"
for target in "$@"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  seeds="tests/fuzz/seeds/${target#fuzz_}"
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "fuzz: $target for ${seconds}s"
  "$build/tests/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/" "$corpus" 2>"$build/$target.log" || {
      tail -n 40 "$build/$target.log"; echo "fuzz: $target found a fault"; exit 1; }
  grep -E 'stat::number_of_executed_units' "$build/$target.log" || true
done
