#!/usr/bin/env bash
# The Debian packages as a user meets them: built by tools/build-packages.sh, checked by lintian,
# installed into a throw-away root, the game run from its installed paths, the server from its
# unit's command line (and the backup unit's), then removed and purged without leftovers.
# With GIRA_PACKAGES_DEBOOTSTRAP=1 (as root, with the network to a Debian mirror) it also installs
# them with apt into a fresh Debian 12 minbase root made by debootstrap and runs them there.
# Usage: packages.sh SOURCE_DIR WORK_DIR. Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail
src="$1"
work="$2"
fail() { echo "packages: FAILED: $*"; exit 1; }
skip() { echo "packages: skipped: $*"; exit 77; }

[ -z "${GIRA_SKIP_PACKAGES:-}" ] || skip "GIRA_SKIP_PACKAGES is set"
for tool in dpkg dpkg-deb dpkg-buildflags dpkg-shlibdeps dpkg-checkbuilddeps cpack lintian curl; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/install-deps.sh installs it)"
done
asroot=() nonroot=()
if [ "$(id -u)" -ne 0 ]; then
  command -v fakeroot >/dev/null || skip "not root, and fakeroot is not installed"
  asroot=(fakeroot) nonroot=(--force-not-root)
fi

rm -rf "$work"
mkdir -p "$work"
server_pid=""
mounted=""
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || true
}
trap cleanup EXIT

# Build. Sanitizer settings of the caller are not the packages' business.
start=$(date +%s)
env -u ASAN_OPTIONS -u UBSAN_OPTIONS bash "$src/tools/build-packages.sh" "$work/build" \
  >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; fail "the package build failed"; }
game_deb=$(ls "$work"/build/packages/gira_*.deb)
server_deb=$(ls "$work"/build/packages/gira-server_*.deb)
echo "packages: built in $(( $(date +%s) - start )) s: $(basename "$game_deb") $(basename "$server_deb")"

# The version names the commit when there is one.
version=$(dpkg-deb -f "$game_deb" Version)
if git -C "$src" rev-parse --short HEAD >/dev/null 2>&1; then
  head=$(git -C "$src" rev-parse --short HEAD)
  [[ "$version" == *"+git"*".$head" ]] || fail "version $version does not name commit $head"
fi

# lintian: no errors; what else it says is printed.
if ! lintian --fail-on error --display-info "$game_deb" "$server_deb" >"$work/lintian.txt" 2>&1; then
  cat "$work/lintian.txt"
  fail "lintian found errors"
fi
sed 's/^/packages: lintian: /' "$work/lintian.txt" | grep -v 'running with root privileges' || true

# Dependencies: what this machine (set up by tools/install-deps.sh) has must satisfy them, so
# that installing with --force-depends below skips nothing a user would lack.
for deb in "$game_deb" "$server_deb"; do
  depends=$(dpkg-deb -f "$deb" Depends)
  dpkg-checkbuilddeps -d "$depends" /dev/null || fail "$(basename "$deb"): unmet Depends: $depends"
  # Nothing runs (or starts a service) on install.
  dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'inst$|rm$' &&
    fail "$(basename "$deb") has maintainer scripts"
done
dpkg-deb -f "$game_deb" Depends | grep -q 'fonts-bebas-neue' || fail "the fonts are not dependencies"
dpkg-deb -f "$game_deb" Depends | grep -q 'soundfont' || fail "no soundfont among the dependencies"
dpkg-deb -f "$server_deb" Depends | grep -q 'libsodium' || fail "shared libraries not in Depends"

# Install into a throw-away root.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkgr() { "${asroot[@]}" dpkg --root="$root" "${nonroot[@]}" --force-depends "$@"; }
dpkgr -i "$game_deb" "$server_deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "dpkg -i failed"; }
dpkgr -s gira gira-server | grep -q '^Status: install ok installed' || fail "not installed"
for f in usr/games/gira usr/share/gira/settings.conf usr/share/gira/QuizESP.txt \
  usr/share/gira/QuizENG.txt usr/share/gira/charts/lvl1_1.chart \
  usr/share/applications/example.gira.Gira.desktop usr/share/metainfo/example.gira.Gira.metainfo.xml \
  usr/share/icons/hicolor/48x48/apps/gira.png usr/share/icons/hicolor/256x256/apps/gira.png \
  usr/share/man/man6/gira.6.gz usr/share/doc/gira/copyright usr/bin/gira-server \
  etc/gira-server/gira-server.conf lib/systemd/system/gira-server.service \
  lib/systemd/system/gira-server-backup.service lib/systemd/system/gira-server-backup.timer \
  usr/share/man/man1/gira-server.1.gz usr/share/doc/gira-server/copyright; do
  [ -e "$root/$f" ] || fail "/$f is not installed"
done
dpkg-deb -I "$server_deb" conffiles | grep -qx /etc/gira-server/gira-server.conf ||
  fail "the server's configuration is not a conffile"

# The desktop entry and the metainfo as the desktop's tools read them.
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/example.gira.Gira.desktop" ||
    fail "desktop-file-validate"
  grep -qx 'Categories=Game;ArcadeGame;' "$root/usr/share/applications/example.gira.Gira.desktop" ||
    fail "desktop categories"
else
  echo "packages: desktop-file-validate not installed: desktop entry not validated"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/example.gira.Gira.metainfo.xml" \
    >"$work/appstream.txt" 2>&1 || { cat "$work/appstream.txt"; fail "appstreamcli validate"; }
else
  echo "packages: appstreamcli not installed: metainfo not validated"
fi

# The game from its installed place, found through PATH, from another folder: it must read the
# installed run-time files (settings, question file, charts), not the source tree's.
mkdir -p "$work/player"
cat >"$work/player/installed.script" <<'SCRIPT'
wait 10000
tap bES
tap bSinReg
type tUser Ana
tap bPlayAsGuest
tap bQuiz
wait 1500
tap bQuiz
wait 1500
dump
goto lvl1_1
autoplay on
wait 20000
dump
SCRIPT
(cd "$work/player" && env -u GIRA_ASSETS PATH="$root/usr/games:$PATH" SDL_VIDEODRIVER=dummy \
  SDL_AUDIODRIVER=dummy gira --headless --script installed.script --data-dir data \
  >out.txt 2>err.txt) || { cat "$work/player/err.txt"; fail "the installed game's run failed"; }
grep -qx "\[gira\] run-time files from $root/usr/share/gira" "$work/player/err.txt" ||
  fail "the installed game did not read its installed files: $(cat "$work/player/err.txt")"
if grep -E 'chart refused|quiz:' "$work/player/err.txt"; then fail "installed files unreadable"; fi
sed -n 1p "$work/player/out.txt" | grep -q '"screen":"quiz"' || fail "the quiz did not start"
sed -n 2p "$work/player/out.txt" | grep -q '"puntuacion":[1-9]' || fail "level 1 scored nothing"
[ -s "$work/player/data/scoreData.db" ] || fail "no local record written"

# The server from its unit's command line, with the installed configuration edited as an
# operator would (a free port, a database in the test's folder).
unit="$root/lib/systemd/system/gira-server.service"
backup_unit="$root/lib/systemd/system/gira-server-backup.service"
state="$work/state"
mkdir -p "$state"
sed -e 's|^listen = .*|listen = 127.0.0.1:0|' -e "s|^db = .*|db = $state/gira-server.db|" \
  "$root/etc/gira-server/gira-server.conf" >"$work/gira-server.conf"
grep -q "^db = $state/" "$work/gira-server.conf" || fail "the configuration has no db line"
# One unit line with the installed paths made the root's.
unit_command() {
  sed -n "s/^$1=//p" "$2" | sed -e 's/%%/%/g' -e "s|/usr/bin/gira-server|$root/usr/bin/gira-server|g" \
    -e "s|/etc/gira-server/gira-server.conf|$work/gira-server.conf|g" -e "s|/var/lib/gira-server|$state|g"
}
exec_start=$(unit_command ExecStart "$unit")
[ -n "$exec_start" ] || fail "no ExecStart in the unit"
: >"$work/server.out"  # there before the loop reads it, however late the subshell starts
(cd "$state" && eval "exec $exec_start" >"$work/server.out" 2>"$work/server.err") &
server_pid=$!
port=""
for _ in $(seq 1 300); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.err"; fail "the server ended at start"; }
  sleep 0.1
done
[ -n "$port" ] || fail "the server did not listen: $(cat "$work/server.err")"
[ "$(curl -sS --max-time 10 "http://127.0.0.1:$port/healthz")" = ok ] || fail "/healthz"
reply=$(curl -sS --max-time 30 -d 'username=Ana&pass=secret-1&email=ana@example.com' \
  "http://127.0.0.1:$port/registerUser_email3.php")
[ "$reply" = "writing=Ok" ] || fail "registration: $reply"
kill -TERM "$server_pid"
status=0
wait "$server_pid" || status=$?
server_pid=""
[ "$status" -eq 0 ] || fail "the server did not stop cleanly on SIGTERM (status $status)"

# The backup unit's commands, run in the state folder as the unit does.
(cd "$state" && eval "$(unit_command ExecStart "$backup_unit")" && eval "$(unit_command ExecStartPost "$backup_unit")") \
  >"$work/backup.log" 2>&1 || { cat "$work/backup.log"; fail "the backup unit's command failed"; }
copy=$(ls "$state"/backups/gira-server-*.db 2>/dev/null | head -1)
[ -n "$copy" ] || fail "the backup unit wrote no copy"
[ "$(head -c 15 "$copy")" = "SQLite format 3" ] || fail "the copy is not a database"

# The units as systemd reads them, with the root's paths (systemd-analyze needs no running
# systemd; the man pages it checks are the installed ones).
if command -v systemd-analyze >/dev/null; then
  mkdir -p "$work/units"
  for u in gira-server.service gira-server-backup.service gira-server-backup.timer; do
    sed -e "s|/usr/bin/gira-server|$root/usr/bin/gira-server|g" \
      -e "s|/etc/gira-server/|$root/etc/gira-server/|g" "$root/lib/systemd/system/$u" >"$work/units/$u"
  done
  MANPATH="$root/usr/share/man" systemd-analyze verify "$work"/units/* >"$work/verify.txt" 2>&1 ||
    { cat "$work/verify.txt"; fail "systemd-analyze verify"; }
  [ ! -s "$work/verify.txt" ] || { cat "$work/verify.txt"; fail "systemd-analyze verify complained"; }
  for key in DynamicUser=yes StateDirectory=gira-server ProtectSystem=strict NoNewPrivileges=yes \
    Restart=on-failure KillSignal=SIGTERM; do
    grep -qx "$key" "$unit" || fail "the unit lacks $key"
  done
else
  echo "packages: systemd-analyze not installed: units not verified"
fi

# Removed: the configuration stays until purged; then nothing of ours is left.
dpkgr -r gira gira-server >>"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg -r"; }
[ ! -e "$root/usr/games/gira" ] && [ ! -e "$root/usr/bin/gira-server" ] || fail "binaries left after -r"
[ -e "$root/etc/gira-server/gira-server.conf" ] || fail "the configuration went with -r"
dpkgr -P gira gira-server >>"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg -P"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var*' -print)
[ -z "$left" ] || fail "left after purge: $left"
# Optionally, as on a fresh machine: apt resolves the dependencies from the mirror.
if [ -n "${GIRA_PACKAGES_DEBOOTSTRAP:-}" ]; then
  command -v debootstrap >/dev/null || fail "GIRA_PACKAGES_DEBOOTSTRAP: debootstrap is not installed"
  [ "$(id -u)" -eq 0 ] || fail "GIRA_PACKAGES_DEBOOTSTRAP: needs root"
  fresh="$work/fresh"
  debootstrap --variant=minbase bookworm "$fresh" "${GIRA_DEBIAN_MIRROR:-http://deb.debian.org/debian}" \
    >"$work/debootstrap.log" 2>&1 || { tail -20 "$work/debootstrap.log"; fail "debootstrap"; }
  mkdir -p "$fresh/root/debs"
  cp "$game_deb" "$server_deb" "$fresh/root/debs/"
  cp /etc/resolv.conf "$fresh/etc/resolv.conf"
  cp "$work/player/installed.script" "$fresh/root/"
  mount -t proc proc "$fresh/proc"
  mounted="$fresh/proc"
  in_fresh() { chroot "$fresh" /usr/bin/env -i PATH=/usr/games:/usr/bin:/bin HOME=/root sh -c "$1"; }
  in_fresh 'apt-get update -q && cd /root/debs && DEBIAN_FRONTEND=noninteractive apt-get install -y ./*.deb' \
    >"$work/fresh-install.log" 2>&1 || { tail -20 "$work/fresh-install.log"; fail "apt install in a fresh root"; }
  in_fresh 'cd /root && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy gira --headless --script installed.script' \
    >"$work/fresh-game.out" 2>"$work/fresh-game.err" || { cat "$work/fresh-game.err"; fail "the game in a fresh root"; }
  grep -qx '\[gira\] run-time files from /usr/share/gira' "$work/fresh-game.err" || fail "fresh root: files"
  sed -n 1p "$work/fresh-game.out" | grep -q '"screen":"quiz"' || fail "fresh root: the quiz did not start"
  sed -i -e 's|^listen = .*|listen = 127.0.0.1:0|' -e 's|^db = .*|db = /tmp/gira-server.db|' \
    "$fresh/etc/gira-server/gira-server.conf"
  # exec all the way down, so that the pid is the server's.
  : >"$work/fresh-server.out"
  (exec chroot "$fresh" /usr/bin/env -i PATH=/usr/bin:/bin sh -c \
    "exec $(sed -n 's/^ExecStart=//p' "$fresh/lib/systemd/system/gira-server.service")") \
    >"$work/fresh-server.out" 2>"$work/fresh-server.err" &
  server_pid=$!
  port=""
  for _ in $(seq 1 300); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/fresh-server.out")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || fail "fresh root: the server did not listen: $(cat "$work/fresh-server.err")"
  [ "$(curl -sS --max-time 10 "http://127.0.0.1:$port/healthz")" = ok ] || fail "fresh root: /healthz"
  kill -TERM "$server_pid"
  wait "$server_pid" || fail "fresh root: the server did not stop cleanly"
  server_pid=""
  in_fresh 'DEBIAN_FRONTEND=noninteractive apt-get purge -y gira gira-server' >>"$work/fresh-install.log" 2>&1 ||
    fail "fresh root: apt purge"
  [ ! -e "$fresh/usr/games/gira" ] && [ ! -e "$fresh/etc/gira-server" ] || fail "fresh root: left after purge"
  umount "$fresh/proc"
  mounted=""
  rm -rf "$fresh"
  echo "packages: installed, run and purged in a fresh Debian 12 minbase root"
fi
echo "packages: passed ($(( $(date +%s) - start )) s)"
