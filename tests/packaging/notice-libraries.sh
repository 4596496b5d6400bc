#!/usr/bin/env bash
# NOTICE and the game's credits page name every library the builds use: each shared library the
# game and the server are linked to (read from the binaries), and each one the web build
# compiles in (tools/web/build-libs.sh, stb_vorbis).
# Usage: notice-libraries.sh SOURCE_DIR GIRA_BINARY GIRA_SERVER_BINARY
set -euo pipefail
src="$1"
failed=0

# What a shared library is called where NOTICE and the credits name it.
name_of() {
  case "$1" in
    libSDL2-2.0.so*) echo SDL2 ;;
    libSDL2_ttf-2.0.so*) echo SDL2_ttf ;;
    libSDL2_image-2.0.so*) echo SDL2_image ;;
    libcurl.so*) echo libcurl ;;
    libsqlite3.so*) echo SQLite ;;
    libfluidsynth.so*) echo FluidSynth ;;
    libssl.so* | libcrypto.so*) echo OpenSSL ;;
    libz.so*) echo zlib ;;
    libpq.so*) echo libpq ;;
    libsodium.so*) echo libsodium ;;
    # The C and C++ runtimes and the sanitizers of a test build.
    libstdc++.so* | libm.so* | libc.so* | libgcc_s.so* | libasan.so* | libubsan.so* | ld-linux*) ;;
    *) echo "UNKNOWN:$1" ;;
  esac
}

check() {  # where, library name
  local credits
  credits=$(sed -n '/{"creditos",/,/{"infoClubs",/p' "$src/src/shell/Texts.cpp")
  grep -qF -- "$2" "$src/NOTICE" || { echo "notice-libraries: NOTICE lacks $2 ($1)"; failed=1; }
  [ "$(grep -cF -- "$2" <<<"$credits")" -ge 2 ] ||
    { echo "notice-libraries: the credits lack $2 in both languages ($1)"; failed=1; }
}

for binary in "$2" "$3"; do
  for lib in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    name=$(name_of "$lib")
    case "$name" in
      "") ;;
      UNKNOWN:*) echo "notice-libraries: $(basename "$binary") links ${name#UNKNOWN:}, which this test does not know: add it to NOTICE, the credits and here"; failed=1 ;;
      *) check "$(basename "$binary")" "$name" ;;
    esac
  done
done

# The web build's own libraries: each source package build-libs.sh compiles, and stb_vorbis.
for package in $(sed -n 's/^packages=(\(.*\))$/\1/p' "$src/tools/web/build-libs.sh"); do
  case "$package" in
    libsdl2) check web SDL2 ;;
    libsdl2-ttf) check web SDL2_ttf ;;
    freetype) check web FreeType ;;
    sqlite3) check web SQLite ;;
    *) echo "notice-libraries: the web build compiles $package, which this test does not know"; failed=1 ;;
  esac
done
grep -q stb_vorbis "$src/tools/web/build-libs.sh" && check web stb_vorbis

[ "$failed" -eq 0 ] && echo "notice-libraries: passed"
exit "$failed"
