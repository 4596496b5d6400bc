#!/usr/bin/env bash
# Builds Gira with warnings as errors under AddressSanitizer + UndefinedBehaviorSanitizer and runs
# every test. Installs what it needs first. Usage: bash tools/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash tools/install-deps.sh
if command -v git >/dev/null && git rev-parse --git-dir >/dev/null 2>&1; then
  bash tools/format-check.sh
fi

jobs=$(nproc 2>/dev/null || echo 2)
build="${GIRA_TEST_BUILD:-build-asan}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGIRA_WERROR=ON -DGIRA_SANITIZE=ON \
  -DGIRA_BENCH=ON
ninja -C "$build" -j "$jobs"

# The web game, built once for the browser test (web.browser), with this build's song renderer
# and icon tool.
GIRA_RENDER_SONG="$root/$build/tools/render-song/gira-render-song" \
  GIRA_ICON="$root/$build/tools/icon/gira-icon" GIRA_WEB_BUILD="$build-web" \
  bash tools/build-web.sh "$build/web"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# Servers the tests need run on loopback and stop with this script.
source tools/test-services.sh
start_test_services "$root/$build/services"
trap 'stop_test_services' EXIT

(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600)

# Static checks (.clang-tidy) over the build's compile commands.
bash tools/tidy.sh "$build"

# Fuzz targets: a clang build instrumented for libFuzzer; each target runs for a while.
if command -v clang++ >/dev/null 2>&1; then
  fuzz_build="${build}-fuzz"
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGIRA_FUZZ=ON -DGIRA_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"
  targets=$(ninja -C "$fuzz_build" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
  if [ -n "$targets" ]; then
    ninja -C "$fuzz_build" -j "$jobs" $targets
    bash tools/run-fuzzers.sh "$fuzz_build" $targets
  fi
fi
echo "tests: all passed"
