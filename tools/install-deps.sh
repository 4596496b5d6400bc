#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Gira needs.
# Packages already present are skipped; safe to run again. Needs root (or sudo).
set -euo pipefail

packages=(
  # toolchain
  g++ clang libclang-rt-14-dev cmake ninja-build pkg-config git ca-certificates ccache
  clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev
  # game client
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libfluidsynth-dev timgm6mb-soundfont fonts-dejavu-core
  fonts-bebas-neue fonts-lato
  libcurl4-openssl-dev libsqlite3-dev
  # game server
  libboost-dev libsodium-dev libpq-dev postgresql libssl-dev
  # HTTPS tests make their certificates with the openssl tool
  openssl
  # scripted checks, audio inspection, load tests
  xvfb xauth sox wrk curl procps
  # the load balancer of the several-servers deployment and its test
  haproxy
  # chart generator (tools/chartgen)
  python3
  # Debian packages (tools/build-packages.sh) and their checks: CPack finds ELF files with
  # `file`; lintian, desktop and metainfo validators, man and groff for the manual pages,
  # systemd for `systemd-analyze verify` (nothing is started), debootstrap for the fresh-root check
  dpkg-dev file fakeroot lintian appstream desktop-file-utils man-db groff-base systemd debootstrap
  # web build (tools/build-web.sh) and its browser test: the libraries are built from Debian's
  # source packages (dpkg-dev, above, unpacks them; tcl makes SQLite's amalgamation)
  emscripten tcl libstb-dev chromium python3-websocket
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
lock=(-o DPkg::Lock::Timeout=600)
updated=false

# The web build compiles SDL2, FreeType, SDL2_ttf and SQLite from their Debian source packages:
# apt needs a deb-src entry, for the same mirror and suite as the first binary entry.
has_deb_src() {
  grep -Eqs '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list \
    /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}
if ! has_deb_src; then
  entry=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    # deb822: the first stanza's address, first suite and key (apt refuses two keys for one source)
    entry=$(awk '/^URIs:/ && !u {u=$2} /^Suites:/ && !s {s=$2} /^Signed-By:/ && !k {k=$2}
                 END {if (u && s) printf "deb-src %s%s %s main", (k ? "[signed-by=" k "] " : ""), u, s}' \
      /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$entry" ] && [ -f /etc/apt/sources.list ]; then
    entry=$(sed -n 's/^deb\([[:space:]].*\)/deb-src\1/p' /etc/apt/sources.list | head -n 1)
  fi
  if [ -n "$entry" ]; then
    echo "install-deps: adding $entry"
    echo "$entry" | $SUDO tee /etc/apt/sources.list.d/gira-deb-src.list >/dev/null
    $SUDO apt-get "${lock[@]}" update -q
    updated=true
  else
    echo "install-deps: no deb line found to add a deb-src entry for; the web build needs one" >&2
  fi
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
$updated || $SUDO apt-get "${lock[@]}" update -q
$SUDO apt-get "${lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
