#!/usr/bin/env bash
# clang-tidy (checks in .clang-tidy at the root) over every source of the game, the server and the
# tools, from a build tree's compile_commands.json; fails on any finding.
# Usage: bash tools/tidy.sh [BUILD_DIR] (default build-asan), jobs from GIRA_TIDY_JOBS or nproc (at
# most 8).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${1:-build-asan}"
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json (configure first)"; exit 1; }
command -v run-clang-tidy >/dev/null || { echo "tidy: run-clang-tidy missing (package clang-tidy)"; exit 1; }
jobs="${GIRA_TIDY_JOBS:-$(nproc 2>/dev/null || echo 2)}"
[ "$jobs" -le 8 ] || jobs=8
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The compile commands are GCC's: a warning option only GCC knows means nothing to clang.
if ! run-clang-tidy -p "$build" -j "$jobs" -quiet -extra-arg=-Wno-unknown-warning-option \
  "^$root/(src|server|tools)/" >"$log" 2>&1; then
  grep -E "(warning|error): " "$log" | sort -u || cat "$log"
  echo "tidy: findings above (fix them, or say in .clang-tidy why a check is off)"
  exit 1
fi
echo "tidy: clean"
