#!/usr/bin/env bash
# Builds the Debian packages gira and gira-server: a release build with Debian's hardening
# flags, installed under /usr by CPack. Usage: bash tools/build-packages.sh [BUILD_DIR]
# (default build-deb). The packages land in BUILD_DIR/packages/.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-deb}"
jobs=$(nproc 2>/dev/null || echo 2)

# Debian's build flags (CMake reads CFLAGS, CXXFLAGS and LDFLAGS, not CPPFLAGS: folded in).
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cppflags=$(dpkg-buildflags --get CPPFLAGS)
CFLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DGIRA_TESTS=OFF -DGIRA_BENCH=OFF -DGIRA_WERROR=OFF -DGIRA_SANITIZE=OFF
ninja -C "$build" -j "$jobs" gira gira-server gira-install-files
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB)
ls "$build"/packages/*.deb
