#!/usr/bin/env bash
# The layers check itself: quiet on a tree that keeps its rooms, loud on each kind of fault (an
# include of a room not used, a declared room never used, rooms or headers in a cycle, a file in
# no room, a library's header outside the rooms at that library's edge, a broken rule of the
# table). Usage: layers-check.sh LAYERS_PY
set -euo pipefail
layers="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

tree() {  # a fresh tree: engine <- levels <- rhythm, server/api using levels
  rm -rf "$tmp/t" && mkdir -p "$tmp/t/src/engine" "$tmp/t/src/levels" "$tmp/t/src/rhythm" "$tmp/t/server/api"
  echo '#pragma once' > "$tmp/t/src/engine/Time.h"
  printf '#pragma once\n#include "engine/Time.h"\n' > "$tmp/t/src/levels/Level.h"
  printf '#include "levels/Level.h"\n#include "engine/Time.h"\n#include <vector>\n' > "$tmp/t/src/rhythm/Stage.cpp"
  printf '#include "levels/Level.h"\n#include "api/Api.h"\n' > "$tmp/t/server/api/Api.cpp"
  echo '#pragma once' > "$tmp/t/server/api/Api.h"
  printf 'engine:\nlevels: engine\nrhythm: levels\nserver/api: levels\n' > "$tmp/rooms.txt"
}

expect() {  # expect NAME STATUS PATTERN: the check exits with STATUS and says PATTERN
  local name="$1" want="$2" pattern="$3" got=0
  python3 "$layers" "$tmp/rooms.txt" "$tmp/t" > "$tmp/out" 2>&1 || got=$?
  if [ "$got" -ne "$want" ] || ! grep -q -- "$pattern" "$tmp/out"; then
    echo "FAIL $name: status $got (want $want), output:"; cat "$tmp/out"; exit 1
  fi
  echo "ok $name"
}

tree
expect clean 0 "every include edge allowed"

tree  # levels reaching up into rhythm
printf '#pragma once\n#include "rhythm/Stage.h"\n' > "$tmp/t/src/levels/Up.h"
echo '#pragma once' > "$tmp/t/src/rhythm/Stage.h"
expect forbidden-edge 1 'src/levels/Up.h: includes "rhythm/Stage.h" of room rhythm'

tree  # a room the table lets levels use, but nothing includes
printf 'engine:\nlevels: engine\nrhythm: levels engine\nserver/api: levels engine\n' > "$tmp/rooms.txt"
expect unused-dependency 1 "room server/api: declares engine but includes nothing of it"

tree  # rooms declared in a cycle
printf 'engine: rhythm\nlevels: engine\nrhythm: levels\nserver/api: levels\n' > "$tmp/rooms.txt"
expect declared-cycle 1 "rooms declared in a cycle"

tree  # two headers of one room including each other
printf '#pragma once\n#include "levels/B.h"\n' > "$tmp/t/src/levels/A.h"
printf '#pragma once\n#include "levels/A.h"\n' > "$tmp/t/src/levels/B.h"
expect header-cycle 1 "headers include each other in a cycle: src/levels/A.h -> src/levels/B.h -> src/levels/A.h"

tree  # a folder the build does not know
mkdir -p "$tmp/t/src/stray" && echo '#include "engine/Time.h"' > "$tmp/t/src/stray/X.cpp"
expect unknown-room 1 "src/stray/X.cpp: in no room"

tree  # a library's header in the rhythm core, in either spelling
printf '#include <SDL2/SDL.h>\n' > "$tmp/t/src/rhythm/Draw.cpp"
expect library-in-core 1 "src/rhythm/Draw.cpp: includes <SDL2/SDL.h> of SDL2, which only app, platform/audio, platform/sdl, platform/web may include"
tree
printf '#include "sqlite3.h"\n' > "$tmp/t/src/levels/Store.cpp"
expect quoted-library 1 "src/levels/Store.cpp: includes <sqlite3.h> of SQLite"
tree
printf '#include <sodium.h>\n' > "$tmp/t/server/api/Hash.cpp"
expect server-library 1 "server/api/Hash.cpp: includes <sodium.h> of libsodium, which only server/auth may include"
tree  # the system's own headers are anyone's
printf '#include <vector>\n#include <sys/socket.h>\n#include <unistd.h>\n' > "$tmp/t/src/engine/Os.cpp"
expect system-headers 0 "every include edge allowed"

rules() {  # the fresh tree with a protocol room that both the client (net) and the server stand on
  tree
  mkdir -p "$tmp/t/src/protocol" "$tmp/t/src/net" "$tmp/t/server/http"
  echo '#pragma once' > "$tmp/t/src/protocol/Form.h"
  printf '#include "protocol/Form.h"\n' > "$tmp/t/src/net/Client.cpp"
  printf '#include "levels/Level.h"\n#include "protocol/Form.h"\n' > "$tmp/t/server/api/Api.cpp"
  printf '#include "api/Api.h"\n' > "$tmp/t/server/http/Http.cpp"
  printf 'engine:\nlevels: engine\nrhythm: levels\nprotocol:\nnet: protocol\nserver/api: levels protocol\nserver/http: server/api\n' > "$tmp/rooms.txt"
  printf 'require net: protocol\nrequire server/api: protocol\nforbid server: net\n' >> "$tmp/rooms.txt"
}

rules
expect rules-held 0 "3 rules held"

rules  # the server's own table line letting it use the client
sed -i 's#^server/api: levels protocol$#server/api: levels protocol net#' "$tmp/rooms.txt"
printf '#include "levels/Level.h"\n#include "protocol/Form.h"\n#include "net/Client.h"\n' > "$tmp/t/server/api/Api.cpp"
echo '#pragma once' > "$tmp/t/src/net/Client.h"
expect forbidden-include 1 "room server/api: includes room net, which the rule 'forbid server: net' keeps out"

rules  # a room below the server reaching the client through a room it uses
printf 'shell: net\n' >> "$tmp/rooms.txt"
mkdir -p "$tmp/t/src/shell" && printf '#include "net/Client.h"\n' > "$tmp/t/src/shell/Shell.cpp"
echo '#pragma once' > "$tmp/t/src/net/Client.h"
sed -i 's#^server/http: server/api$#server/http: server/api shell#' "$tmp/rooms.txt"
printf '#include "api/Api.h"\n#include "shell/Shell.h"\n' > "$tmp/t/server/http/Http.cpp"
echo '#pragma once' > "$tmp/t/src/shell/Shell.h"
expect forbidden-reach 1 "room server/http: reaches room net through the rooms it uses"

rules  # the client keeping its own copy of the codec instead of the protocol's
printf '#pragma once\n' > "$tmp/t/src/net/Client.cpp"
sed -i 's#^net: protocol$#net:#' "$tmp/rooms.txt"
expect required-room 1 "room net: must include room protocol itself, and does not"

rules  # a rule naming a room the build does not have
printf 'forbid server: client\n' >> "$tmp/rooms.txt"
expect rule-unknown-room 1 "forbid server names client, which is no room"
