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
  # chart generator (tools/chartgen)
  python3
  # Debian packages (tools/build-packages.sh) and their checks: CPack finds ELF files with
  # `file`; lintian, desktop and metainfo validators, man and groff for the manual pages,
  # systemd for `systemd-analyze verify` (nothing is started), debootstrap for the fresh-root check
  dpkg-dev file fakeroot lintian appstream desktop-file-utils man-db groff-base systemd debootstrap
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
