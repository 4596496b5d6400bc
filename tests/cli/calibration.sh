#!/usr/bin/env bash
# `gira --calibrate` driven end to end by headless scripts: taps at chosen moments give the
# offsets they were made with, strays are left out, the settings file keeps its other lines (a
# mistake in it too: the calibration still runs), and too few taps write nothing.
# Usage: calibration.sh GIRA_BINARY
set -euo pipefail
gira="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "calibration: $*"; exit 1; }

# beats LATE_MS COUNT [STRAYS]: the taps of one step, COUNT beats LATE_MS after each beat (the
# first beat 1 s after the step starts, one every 750 ms), with STRAYS slips between them.
beats() {
  local late=$1 count=$2 strays=${3:-0} at=0 k
  for ((k = 0; k < count; k++)); do
    local due=$((1000 + 750 * k + late))
    echo "wait $((due - at))"
    echo "tap pad"
    at=$due
    if ((k < strays)); then  # a slip 300 ms after the tap
      echo "wait 300"
      echo "tap pad"
      at=$((at + 300))
    fi
  done
  echo "wait $((14000 - at))"  # step 1 ends 13 s after its start
}

# clicks LATE_MS COUNT: the taps of step 2, LATE_MS after each of its first COUNT clicks (bars of
# four beats at 750 ms, the fourth silent), on to the step's end 20.5 s after its start.
clicks() {
  local late=$1 count=$2 at=0 k n=0
  for ((k = 0; k < 24 && n < count; k++)); do
    ((k % 4 == 3)) && continue
    local due=$((1000 + 750 * k + late))
    echo "wait $((due - at))"
    echo "tap pad"
    at=$due
    n=$((n + 1))
  done
  echo "wait $((21000 - at))"
}

# field NAME FILE: a number (or null) of the last dump's calibration figures.
field() { grep -o "\"$1\":[-a-z0-9]*" "$2" | tail -1 | cut -d: -f2; }
near() { [ "$1" != null ] && [ "$1" -ge $(($2 - 2)) ] && [ "$1" -le $(($2 + 2)) ]; }

# Step 1 taps 40 ms late (three slips among them), step 2 taps 80 ms late: 40 and 40.
mkdir -p "$work/d1"
printf '# my phone\nads.unit = mine\ninput.offsetMs = 5  # a guess\nserver.base = http://127.0.0.1:9/\n' \
  >"$work/d1/settings.conf"
{
  echo "tap bEN"; echo "tap bStart"; beats 40 16 3; echo "dump"
  echo "tap bNext"; clicks 80 18; echo "dump"; echo "tap bSave"; echo "dump"
} >"$work/one.script"
HOME="$work" "$gira" --headless --calibrate --data-dir "$work/d1" --script "$work/one.script" \
  >"$work/out1" 2>"$work/err1" || fail "a calibration run failed: $(cat "$work/err1")"
sed -n 1p "$work/out1" >"$work/look"
sed -n 2p "$work/out1" >"$work/listen"
grep -q '"screen":"calibrate.lookResult"' "$work/look" || fail "step 1 ended elsewhere: $(cat "$work/look")"
near "$(field inputOffsetMs "$work/look")" 40 || fail "step 1: $(cat "$work/look")"
[ "$(field dropped "$work/look")" = 3 ] || fail "step 1 kept a slip: $(cat "$work/look")"
near "$(field heardMs "$work/listen")" 80 || fail "step 2 heard: $(cat "$work/listen")"
near "$(field audioOffsetMs "$work/listen")" 40 || fail "step 2: $(cat "$work/listen")"
grep -q '"saved":true' "$work/out1" || fail "not saved: $(cat "$work/out1")"
# The saved message names the file as a player reads it, the home folder as ~.
grep -q '~/d1/settings.conf' "$work/out1" || fail "saved message: $(sed -n 3p "$work/out1")"
want=$'# my phone\nads.unit = mine\ninput.offsetMs = 40  # a guess\nserver.base = http://127.0.0.1:9/\naudio.offsetMs = 40'
[ "$(cat "$work/d1/settings.conf")" = "$want" ] || fail "settings file: $(cat "$work/d1/settings.conf")"
# The game starts with what was written.
printf 'dump\n' >"$work/dump.script"
"$gira" --headless --script "$work/dump.script" --data-dir "$work/d1" >/dev/null 2>"$work/err2" \
  || fail "the game refused the written file: $(cat "$work/err2")"

# Too few taps in step 1: a message, no way on, nothing written. In Spanish.
mkdir -p "$work/d2"
printf 'ads.unit = mine\n' >"$work/d2/settings.conf"
{ echo "tap bES"; echo "tap bStart"; beats 40 5; echo "dump"; } >"$work/few.script"
"$gira" --headless --calibrate --data-dir "$work/d2" --script "$work/few.script" \
  >"$work/out3" 2>"$work/err3" || fail "a short run failed: $(cat "$work/err3")"
grep -q 'Muy pocos toques' "$work/out3" || fail "no message for too few taps: $(cat "$work/out3")"
grep -q '"inputOffsetMs":null' "$work/out3" || fail "a figure from too few taps: $(cat "$work/out3")"
if grep -q '"bNext"\|"bSave"' "$work/out3"; then fail "too few taps offered to go on: $(cat "$work/out3")"; fi
[ "$(cat "$work/d2/settings.conf")" = "ads.unit = mine" ] || fail "too few taps wrote the file"

# Too few taps in step 2: nothing written either, though step 1 had its figure.
{ echo "tap bEN"; echo "tap bStart"; beats 40 16; echo "tap bNext"; clicks 80 4; echo "dump"; } \
  >"$work/few2.script"
"$gira" --headless --calibrate --data-dir "$work/d2" --script "$work/few2.script" \
  >"$work/out4" 2>"$work/err4" || fail "a short step 2 failed: $(cat "$work/err4")"
grep -q 'Too few taps' "$work/out4" || fail "no message for too few taps in step 2: $(cat "$work/out4")"
if grep -q '"bSave"' "$work/out4"; then fail "too few taps in step 2 offered to save"; fi
[ "$(cat "$work/d2/settings.conf")" = "ads.unit = mine" ] || fail "step 2's too few taps wrote the file"
# A settings file with a mistake (an unknown key): the game refuses it, the calibration runs,
# names the line it passed by, and saves its two lines keeping every other one as it stands.
mkdir -p "$work/d3"
printf 'ads.unit = mine\nsound.loud = 11\ninput.offsetMs = 7\n' >"$work/d3/settings.conf"
if "$gira" --headless --script "$work/dump.script" --data-dir "$work/d3" >/dev/null 2>&1; then
  fail "the game started with an unknown key"
fi
"$gira" --headless --calibrate --data-dir "$work/d3" --script "$work/one.script" \
  >"$work/out5" 2>"$work/err5" || fail "the calibration refused a file with a mistake: $(cat "$work/err5")"
grep -q 'unknown setting "sound.loud"' "$work/err5" || fail "the passed-by line was not named: $(cat "$work/err5")"
grep -q '"saved":true' "$work/out5" || fail "not saved over a file with a mistake: $(cat "$work/out5")"
want=$'ads.unit = mine\nsound.loud = 11\ninput.offsetMs = 40\naudio.offsetMs = 40'
[ "$(cat "$work/d3/settings.conf")" = "$want" ] || fail "file with a mistake: $(cat "$work/d3/settings.conf")"
echo "calibration: passed"
