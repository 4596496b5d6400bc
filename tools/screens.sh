#!/usr/bin/env bash
# Renders every screen of the game in Spanish and English to PNG (the review gallery), through
# the headless runner. Without BUILD_DIR it takes the first build found of build, build-release
# (tools/run.sh) and build-asan (tools/test.sh).
# Usage: bash tools/screens.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ge 1 ]; then
  build="$1"
else
  build=""
  for dir in build build-release build-asan; do
    if [ -x "$dir/src/gira" ]; then build="$dir"; break; fi
  done
  [ -n "$build" ] || { echo "screens: no build found: run bash tools/run.sh or bash tools/test.sh first, or name a build folder"; exit 1; }
fi
out="${2:-$build/screens}"
gira="$build/src/gira"
[ -x "$gira" ] || { echo "screens: build $gira first"; exit 1; }
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

# A hand-made play of a level, as script lines from its chart (run right after `goto` the level):
# each lane off its target moments its own way (green late, red early, pink all over), every
# seventh note let go, so the results' timing strips have marks, means and spreads to show.
played_taps() {
  awk '
    BEGIN { split("botonVerde botonRojo botonRosa botonAzul botonNaranja", button, " ")
            lane["Verde"] = 1; lane["Roja"] = 2; lane["Rosa"] = 3; lane["Azul"] = 4; lane["Naranja"] = 5
            late[1] = 24; late[2] = -18; late[3] = 6; late[4] = 12; late[5] = -8
            wide[1] = 14; wide[2] = 10; wide[3] = 40; wide[4] = 20; wide[5] = 24 }
    /^[0-9]/ && ($2 in lane) {
      k++; if (k % 7 == 0) next
      l = lane[$2]
      # The note is centred on its target 12 ticks after its launch frame (tick frame - 1).
      offset = late[l] + ((k * 37) % 21 - 10) / 10 * wide[l]
      at[k] = int(($1 - 1 + 12) * 1000 / 24 + offset); who[k] = l; n++
    }
    END {
      now = 0
      for (i = 1; i <= k; i++) if (i in at) { order[++m] = i }
      for (a = 2; a <= m; a++) for (b = a; b > 1 && at[order[b]] < at[order[b - 1]]; b--) {
        t = order[b]; order[b] = order[b - 1]; order[b - 1] = t }
      for (j = 1; j <= m; j++) {
        i = order[j]
        if (at[i] > now) { print "wait " at[i] - now; now = at[i] }
        print "tap " button[who[i]]
      }
      print "ticks 200  # on past the results frame and its entrance"
    }' "$1"
}

# The screens come from the game's own screen table in frame order (the levels last, in level
# order), each shot under its frame.
mapfile -t levels < <("$gira" --list-levels | awk -F'\t' '!/^#/ { print $2 }')
[ "${#levels[@]}" -gt 0 ] || { echo "screens: $gira --list-levels lists no levels"; exit 1; }
mapfile -t ids < <("$gira" --list-screens | awk -F'\t' '!/^#/ { print $2 }')
[ "${#ids[@]}" -gt 0 ] || { echo "screens: $gira --list-screens lists no screens"; exit 1; }

for lang in ES EN; do
  dir="$out/$lang"
  data=$(mktemp -d)
  mkdir -p "$dir"
  script="$data/gallery.script"
  {
    echo "shot $dir/01-preload.png"
    echo "ticks 12"
    echo "shot $dir/02-splash1.png"
    echo "wait 3000"
    echo "shot $dir/03-splash2.png"
    echo "wait 3000"
    echo "shot $dir/04-splash3.png"
    echo "wait 3500"
    echo "shot $dir/05-language.png"
    echo "tap b$lang"
    echo "tap bSinReg$([ "$lang" = EN ] && echo EN)"
    echo "type tUser Ana"
    echo "tap bPlayAsGuest"
    n=6
    for id in "${ids[@]}"; do
      echo "goto $id"
      case "$id" in
        lvl*) echo "ticks 60" ;;  # the song card is up
        *) echo "ticks 2" ;;
      esac
      printf 'shot %s/%02d-%s.png\n' "$dir" "$n" "$id"
      n=$((n + 1))
    done
    # The player's route (numbered on after the screens): the tour with its offer up, level 1 in
    # play (autoplay) and its results, then a question of the quiz round.
    echo "goto loginSinReg"
    echo "tap bPlayAsGuest"
    echo "tap bTour"
    echo "tap mLvl1_1.bJugar"
    echo "ticks 10"
    printf 'shot %s/%02d-tour-offer.png\n' "$dir" "$n"; n=$((n + 1))
    echo "tap mMano.bVolar"
    echo "autoplay on"
    echo "ticks 1584"  # a note just hit on its target
    printf 'shot %s/%02d-%s-play.png\n' "$dir" "$n" "${levels[0]}"; n=$((n + 1))
    echo "ticks 1025"
    printf 'shot %s/%02d-%s-results.png\n' "$dir" "$n" "${levels[0]}"; n=$((n + 1))
    echo "tap bVolver"
    echo "tap bVolver"
    echo "tap bQuiz"
    echo "tap bQuiz"
    echo "wait 4000"
    printf 'shot %s/%02d-quiz-round.png\n' "$dir" "$n"; n=$((n + 1))
    # The first level played by hand: its results with the lanes' timing.
    echo "autoplay off"
    echo "goto ${levels[0]}"
    played_taps "src/levels/charts/${levels[0]}.chart"
    printf 'shot %s/%02d-%s-played-results.png\n' "$dir" "$n" "${levels[0]}"
  } >"$script"
  "$gira" --headless --script "$script" --data-dir "$data/data" 2> >(grep -v "^\[gira\]" >&2)
  rm -rf "$data"

  # A player with progress: a long accented name, big figures, levels won, guitars and
  # achievements earned.
  data=$(mktemp -d)
  script="$data/lived.script"
  {
    echo "wait 10000"
    echo "tap b$lang"
    echo "tap bSinReg$([ "$lang" = EN ] && echo EN)"
    echo "type tUser María José Núñez-Peñalver Ibá"
    echo "tap bPlayAsGuest"
    echo "profile score 2147483647"
    echo "profile fans 99999"
    echo "profile cash 1440"
    for l in lvl1_1 lvl1_2 lvl2_1; do echo "profile level $l"; done
    for k in 2 3; do echo "profile item $k"; done
    for k in 1 2 5; do echo "profile logro $k"; done
    n=60
    for id in menu2 menuItems item2 item4 logros menuAmpli tour lvl2_2 lvl2_3; do
      echo "goto $id"
      case "$id" in
        lvl*) echo "ticks 60" ;;
        *) echo "ticks 2" ;;
      esac
      printf 'shot %s/%02d-lived-%s.png\n' "$dir" "$n" "$id"
      n=$((n + 1))
    done
    echo "goto menu2"
    echo "tap bQuiz"
    echo "tap bQuiz"
    echo "wait 4000"
    echo "shot $dir/70-lived-quiz-round.png"
    echo "goto menu2"
    echo "tap bTour"
    echo "tap mLvl2_2.bJugar"
    echo "ticks 10"
    echo "shot $dir/71-lived-tour-offer.png"
    echo "tap mMano.bVolar"
    echo "autoplay on"
    echo "ticks 1582"
    echo "shot $dir/72-lived-play.png"
    echo "ticks 2500"  # past level 4's results frame
    echo "shot $dir/73-lived-results.png"
  } >"$script"
  "$gira" --headless --script "$script" --data-dir "$data/data" 2> >(grep -v "^\[gira\]" >&2)
  rm -rf "$data"

  # A guest with the longest name the server keeps and the widest figures of a long career, from
  # the start of the game (in the language $lang).
  stress_guest() {
    echo "wait 10000"
    echo "tap b$lang"
    echo "tap bSinReg$([ "$lang" = EN ] && echo EN)"
    echo "type tUser María José Núñez-Peñalver Ibáñez"
    echo "tap bPlayAsGuest"
    echo "profile score 987654321"
    echo "profile fans 123456"
    echo "profile cash 999999"
  }

  # The stress profile: the longest name the server keeps and the widest figures of a long
  # career, on the screens with figures; a shop page that refuses; the rankings (no server
  # answers here: the message and its retry); a play watched as a replay.
  data=$(mktemp -d)
  script="$data/stress.script"
  {
    stress_guest
    for l in lvl1_1 lvl1_2 lvl2_1; do echo "profile level $l"; done
    echo "profile item 2"
    n=90
    for id in menu2 menuItems tour; do
      echo "goto $id"
      echo "ticks 2"
      printf 'shot %s/%02d-stress-%s.png\n' "$dir" "$n" "$id"
      n=$((n + 1))
    done
    echo "goto menu2"
    echo "tap bQuiz"
    echo "tap bQuiz"
    echo "wait 4000"
    echo "shot $dir/93-stress-quiz.png"
    echo "goto menuRanking"
    echo "tap b$([ "$lang" = EN ] && echo Level || echo Nivel)1"
    echo "net"
    echo "ticks 2"
    echo "shot $dir/97-stress-ranking-offline.png"
    echo "profile cash 260"
    echo "goto item5"
    echo "ticks 2"
    echo "shot $dir/94-stress-item5-refused.png"
    echo "goto menu2"
    echo "tap bQuiz"
    echo "tap bQuiz"
    echo "wait 4000"
    echo "wait 18300"  # the question has just timed out: its right answer shows in the pause
    echo "shot $dir/95-stress-quiz-right-answer-shown.png"
    echo "goto ${levels[0]}"
    echo "autoplay on"
    echo "ticks 2700"
    echo "autoplay off"
    echo "replay save $data/play.replay"
    echo "goto tour"
    echo "replay play $data/play.replay"
    echo "ticks 2700"
    echo "shot $dir/96-stress-watched-replay.png"
  } >"$script"
  "$gira" --headless --script "$script" --data-dir "$data/data" 2> >(grep -v "^\[gira\]" >&2)
  rm -rf "$data"

  # On a phone held upright (390×844, a touch screen) with the stage keeping its shape: an
  # information card, and the results of a level played by hand.
  data=$(mktemp -d)
  mkdir -p "$data/data"
  printf 'display.fit = keep\n' >"$data/keep.conf"
  {
    echo "surface 390 844 touch"
    stress_guest
    echo "goto info2"
    echo "ticks 2"
    echo "shot $dir/98-phone-info2.png"
    echo "goto ${levels[0]}"
    played_taps "src/levels/charts/${levels[0]}.chart"
    echo "shot $dir/99-phone-played-results.png"
  } >"$data/phone.script"
  "$gira" --headless --script "$data/phone.script" --data-dir "$data/data" \
    --settings "$data/keep.conf" 2> >(grep -v "^\[gira\]" >&2)
  rm -rf "$data"

  # The latency calibration (--calibrate), every step: taps 40 ms late on the light and 90 ms
  # late on the clicks, saved; then a step 1 with too few taps.
  data=$(mktemp -d)
  mkdir -p "$data/data"
  printf '# my settings\nads.unit = mine\n' >"$data/data/settings.conf"
  # calibrate_taps LATE_MS TAPS BAR SHOT [STEP_BEATS]: taps on the first TAPS beats that sound
  # (every BAR-th silent; 0: none), SHOT taken 40 ms after the first tap (the first beat's light
  # is then on); then on past the step's end (STEP_BEATS beats, 16 by default; a step with rests
  # ends 1.5 s after its last beat).
  calibrate_taps() {
    local late=$1 beats=$2 bar=$3 shot=$4 at=0 k first=1 end
    for ((k = 0; k < beats; k++)); do
      if [ "$bar" -gt 1 ] && [ $((k % bar)) -eq $((bar - 1)) ]; then continue; fi
      echo "wait $((1000 + 750 * k + late - at))"
      echo "tap pad"
      at=$((1000 + 750 * k + late))
      if [ "$first" -eq 1 ]; then
        echo "wait 40"
        echo "shot $shot"
        at=$((at + 40))
        first=0
      fi
    done
    end=$((1000 + 750 * ${5:-16}))
    [ "$bar" -gt 1 ] && end=$((end + 1500))
    echo "wait $((end - at + 1500))"
  }
  {
    echo "shot $dir/80-calibrate-language.png"
    echo "tap b$lang"
    echo "shot $dir/81-calibrate-intro.png"
    echo "tap bStart"
    calibrate_taps 40 16 0 "$dir/82-calibrate-look.png"
    echo "shot $dir/83-calibrate-look-result.png"
    echo "tap bNext"
    calibrate_taps 90 24 4 "$dir/84-calibrate-listen.png" 24
    echo "shot $dir/85-calibrate-listen-result.png"
    echo "tap bSave"
    echo "shot $dir/86-calibrate-saved.png"
  } >"$data/calibrate.script"
  {
    echo "tap b$lang"
    echo "tap bStart"
    calibrate_taps 40 5 0 "$dir/82-calibrate-look.png"
    echo "shot $dir/87-calibrate-too-few.png"
  } >"$data/few.script"
  for run in calibrate few; do
    # The saved picture names the file under the home folder as ~/data/settings.conf, the same
    # in every run.
    HOME="$data" "$gira" --headless --calibrate --script "$data/$run.script" --data-dir "$data/data" \
      > /dev/null 2> >(grep -v "^\[gira\]" >&2)
  done
  rm -rf "$data"
done
echo "screens: $(find "$out" -name '*.png' | wc -l) pictures in $out"
