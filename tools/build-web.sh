#!/usr/bin/env bash
# Builds the game as a web page (WebAssembly) into OUT_DIR: index.html, gira.js, gira.wasm,
# gira.data (settings, questions, charts, fonts, effects), songs/<level>.ogg (and the menus'
# theme, the calibration's clicks), the web app manifest with its icons, favicon.ico and the
# offline copy's service-worker.js. Installs what it needs first; the libraries are built from
# Debian's source packages into a prefix under the build folder and kept while their versions
# stay the same. Serve OUT_DIR with
# `gira-server --web OUT_DIR` (tools/run.sh --web does both).
# Usage: bash tools/build-web.sh OUT_DIR
# Environment: GIRA_WEB_BUILD (build folder, default build-web), GIRA_RENDER_SONG and GIRA_ICON
# (an already built gira-render-song and gira-icon to use instead of building them).
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: bash tools/build-web.sh OUT_DIR" >&2
  exit 2
fi
out=$(realpath -m "$1")
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath -m "${GIRA_WEB_BUILD:-build-web}")
jobs=$(nproc 2>/dev/null || echo 2)
export NODE_PATH=/usr/share/nodejs  # emscripten's tools need Debian's node modules

bash tools/install-deps.sh
started=$(date +%s)
bash tools/web/build-libs.sh "$build/libs" "$build/prefix"
libs_done=$(date +%s)

# Songs and effects, rendered by the game's own composer and synth, compressed to Ogg Vorbis.
render="${GIRA_RENDER_SONG:-}"
if [ -z "$render" ]; then
  cmake -S . -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGIRA_TESTS=OFF \
    -DGIRA_BENCH=OFF >/dev/null
  ninja -C "$build/native" -j "$jobs" gira-render-song
  render="$build/native/tools/render-song/gira-render-song"
fi
sounds="$build/sounds" songs="$build/songs"
mkdir -p "$sounds" "$songs"
# Each level's song (the keys of the level table's records), rendered again when the tool or a
# chart is newer than what was rendered before.
levels=$(sed -n 's/^ *\.key = "\(lvl[0-9]_[0-9]\)",$/\1/p' src/levels/LevelInfo.cpp)
if [ -z "$levels" ]; then
  echo "build-web: no level keys found in src/levels/LevelInfo.cpp (its songs would be missing)" >&2
  exit 1
fi
for level in $levels; do
  ogg="$songs/$level.ogg"
  chart="src/levels/charts/$level.chart"
  if [ ! -f "$ogg" ] || [ "$render" -nt "$ogg" ] || { [ -f "$chart" ] && [ "$chart" -nt "$ogg" ]; }; then
    rm -f "$ogg.wav"
    "$render" "$level" "$ogg.wav" >/dev/null
    sox "$ogg.wav" -C 3 "$ogg"
    rm -f "$ogg.wav"
  fi
done
ogg="$songs/menu.ogg"
if [ ! -f "$ogg" ] || [ "$render" -nt "$ogg" ]; then
  "$render" --menu-theme "$ogg.wav"
  sox "$ogg.wav" -C 3 "$ogg"
  rm -f "$ogg.wav"
fi
ogg="$songs/calibration.clicks.ogg"
if [ ! -f "$ogg" ] || [ "$render" -nt "$ogg" ]; then
  "$render" --calibration-clicks "$ogg.wav" >/dev/null
  sox "$ogg.wav" -C 3 "$ogg"
  rm -f "$ogg.wav"
fi
for effect in hit wrong-tap miss combo-bonus combo-penalty; do
  ogg="$sounds/$effect.ogg"
  if [ ! -f "$ogg" ] || [ "$render" -nt "$ogg" ]; then
    "$render" --effect "$effect" "$ogg.wav"
    sox "$ogg.wav" -C 3 "$ogg"
    rm -f "$ogg.wav"
  fi
done
sounds_done=$(date +%s)

# The game itself.
emcmake cmake -S . -B "$build/game" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGIRA_TESTS=OFF \
  -DGIRA_BENCH=OFF -DCMAKE_PREFIX_PATH="$build/prefix" -DCMAKE_FIND_ROOT_PATH="$build/prefix" \
  -DGIRA_WEB_SOUNDS="$sounds" >/dev/null
ninja -C "$build/game" -j "$jobs" gira

mkdir -p "$out/songs" "$out/icons"
cp "$root/src/platform/web/index.html" "$out/index.html"
cp "$root/src/platform/web/manifest.webmanifest" "$out/manifest.webmanifest"
for f in gira.js gira.wasm gira.data; do cp "$build/game/src/$f" "$out/$f"; done
cp "$songs"/*.ogg "$out/songs/"

# The installed game's icons and the favicon, drawn by the game's icon tool.
icon="${GIRA_ICON:-}"
if [ -z "$icon" ]; then
  cmake -S . -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGIRA_TESTS=OFF \
    -DGIRA_BENCH=OFF >/dev/null
  ninja -C "$build/native" -j "$jobs" gira-icon
  icon="$build/native/tools/icon/gira-icon"
fi
for size in 16 32 48 192 512; do
  SDL_VIDEODRIVER=dummy "$icon" "$size" "$out/icons/icon-$size.png"
done
# favicon.ico: the 16, 32 and 48 pixel PNGs in one icon file.
python3 - "$out/favicon.ico" "$out"/icons/icon-{16,32,48}.png <<'PY'
import struct, sys
pngs = [open(p, "rb").read() for p in sys.argv[2:]]
head = struct.pack("<HHH", 0, 1, len(pngs))
offset = 6 + 16 * len(pngs)
entries = b""
for png in pngs:
    w, h = struct.unpack(">II", png[16:24])
    entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(png), offset)
    offset += len(png)
open(sys.argv[1], "wb").write(head + entries + b"".join(pngs))
PY
rm -f "$out"/icons/icon-{16,48}.png

# The offline copy: the worker names every file of this build and the build's digest.
(
  cd "$out"
  files=$(find . -type f ! -name service-worker.js ! -path './checks/*' | sed 's|^\./||' | sort)
  version=$(cat $files | sha256sum | cut -c1-16)
  list=$( { echo "./"; echo "$files"; } | sed 's/.*/"&"/' | paste -sd, -)
  sed -e "s|@GIRA_VERSION@|$version|" -e "s|@GIRA_FILES@|[$list]|" \
    "$root/src/platform/web/service-worker.js" > service-worker.js
)
echo "build-web: $out ready (libraries $((libs_done - started)) s, sounds $((sounds_done - libs_done)) s, game $(($(date +%s) - sounds_done)) s)"
