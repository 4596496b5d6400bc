#!/usr/bin/env bash
# Builds the libraries the web game links (SDL2, FreeType, SDL2_ttf, SQLite) as WebAssembly from
# Debian's source packages into PREFIX. A prefix built from the same package versions with the
# same recipe is kept as it is. Usage: bash tools/web/build-libs.sh WORK_DIR PREFIX
set -euo pipefail
work=$(realpath -m "$1")
prefix=$(realpath -m "$2")
jobs=$(nproc 2>/dev/null || echo 2)
export NODE_PATH=/usr/share/nodejs  # emscripten's tools need Debian's node modules

# Bump when the flags below change, so an old prefix is rebuilt.
recipe=2
packages=(libsdl2 freetype libsdl2-ttf sqlite3)
mkdir -p "$work"
cd "$work"
dscs=()
for p in "${packages[@]}"; do
  dsc=$(apt-get source --print-uris -qq "$p" | sed -n "s/^'[^']*' \([^ ]*\.dsc\) .*/\1/p" | head -n 1)
  if [ -z "$dsc" ]; then
    echo "build-libs: no source package for $p (is there a deb-src entry? run tools/install-deps.sh)" >&2
    exit 1
  fi
  dscs+=("$dsc")
done
stamp="recipe $recipe; emscripten $(dpkg-query -W -f='${Version}' emscripten); ${dscs[*]}"
if [ -f "$prefix/.built-from" ] && [ "$(cat "$prefix/.built-from")" = "$stamp" ]; then
  echo "build-libs: $prefix is up to date"
  exit 0
fi

rm -rf "$prefix" "$work/src" "$work/obj"
mkdir -p "$work/src" "$work/obj" "$prefix/include" "$prefix/lib"
(cd "$work/src" && apt-get source -qq "${packages[@]}" >/dev/null)
srcdir() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

cmake_lib() {
  local name=$1 src=$2
  shift 2
  emcmake cmake -S "$src" -B "$work/obj/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$work/obj/$name.log" 2>&1
  cmake --build "$work/obj/$name" -j "$jobs" >>"$work/obj/$name.log" 2>&1
  cmake --install "$work/obj/$name" >>"$work/obj/$name.log" 2>&1
  echo "build-libs: $name built"
}

cmake_lib sdl2 "$(srcdir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
cmake_lib freetype "$(srcdir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_lib sdl2_ttf "$(srcdir libsdl2-ttf)" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
  -DSDL2TTF_HARFBUZZ=OFF

# SQLite: the Debian source has no amalgamation; the native configure makes it.
sqlite=$(srcdir sqlite3)
(cd "$sqlite" && ./configure >"$work/obj/sqlite.log" 2>&1 && make sqlite3.c >>"$work/obj/sqlite.log" 2>&1)
# No WAL: the browser's file system has no shared memory for its index, and the record's folder
# is copied to IndexedDB as whole files after each commit.
emcc -O2 -c "$sqlite/sqlite3.c" -o "$work/obj/sqlite3.o" -DSQLITE_THREADSAFE=0 \
  -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 -DSQLITE_OMIT_WAL
emar rcs "$prefix/lib/libsqlite3.a" "$work/obj/sqlite3.o"
cp "$sqlite/sqlite3.h" "$prefix/include/"
echo "build-libs: sqlite built"

# stb_vorbis is one header holding its implementation; a private folder keeps the host's other
# headers out of the web build's include path.
mkdir -p "$prefix/include/stb"
cp /usr/include/stb/stb_vorbis.h "$prefix/include/stb/"

echo "$stamp" >"$prefix/.built-from"
