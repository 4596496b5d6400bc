#!/usr/bin/env python3
"""Generates the levels' note charts (src/levels/charts/<LevelKey>.chart), deterministically.

The levels come from the game itself (`gira --list-levels`): keys, lane counts, launch bounds,
beats, each level's closest same-lane gap and fixed opening. Nothing here lists the levels.

Every note reaches its target on the level's beat grid: beat k (integer or half-integer) lies at
tick originTick + k * ticksPerBeat, rounded to a whole tick, and the launch frame is that tick
minus 12 (ticks from launch to target) plus 1 (frame f is entered at tick f - 1). The first and
the last note sit on beats 0 and `beats` of the level, so they land on the level's first and last
launch frames.

The song is cut into phrases of two bars (8 beats). Each phrase has a figure: a run on one lane,
an alternation of two lanes, a walk across the lanes, quick changes between neighbouring lanes
on half beats, or a rest. Note density and the share of half beats rise through the song.
Lanes are filled to the level table's exact counts; launches on one lane stay far enough apart
that a note is idle before its lane launches again, except for a few deliberate close pairs that
give a level with a closest same-lane gap of its own exactly that gap.

Each level tries seeds "<key>:0", "<key>:1", ... and keeps the first chart that passes every
chart rule, so the output is the same on every run.

Usage:
  chartgen.py [--gira PROGRAM] [--out DIR]   write the charts (default: src/levels/charts of this
                                             checkout)
  chartgen.py [--gira PROGRAM] --check       exit 1 unless the committed charts equal freshly
                                             generated ones
PROGRAM is the built game (default: the first of build, build-release and build-asan of this
checkout that holds src/gira).
"""

import argparse
import math
import pathlib
import random
import subprocess
import sys

LANE_WORDS = ["Verde", "Roja", "Rosa", "Azul", "Naranja"]
RUN_TICKS = [24, 24, 25, 24, 26]  # ticks a launched note runs, by lane
TICKS_LAUNCH_TO_TARGET = 12
MIN_GAP_EASY = 31  # a level with no closest gap of its own
PHRASE_BEATS = 8
MAX_ATTEMPTS = 2000


class Level:
    """One line of `gira --list-levels`."""

    def __init__(self, line):
        f = line.rstrip("\n").split("\t")
        if len(f) != 12:
            raise SystemExit("chartgen: a level line has %d fields, not 12: %r" % (len(f), line))
        self.number = int(f[0])
        self.key = f[1]
        self.band = f[2]
        self.song = f[3]
        self.counts = [int(c) for c in f[4].split(",")]
        self.lanes = len(self.counts)
        self.first = int(f[5])
        self.last = int(f[6])
        self.jump = int(f[7])
        self.beats = int(f[9])
        self.closest = int(f[10])  # 0: none of its own
        self.opening = [] if f[11] == "-" else [parse_launch(x) for x in f[11].split(",")]
        self.total = sum(self.counts)
        self.origin = self.first - 1 + TICKS_LAUNCH_TO_TARGET
        self.tpb = (self.last - self.first) / self.beats

    def frame_of_half(self, h):
        """Launch frame of the note whose target is on half-beat h (beat h / 2)."""
        target = math.floor(self.origin + (h / 2.0) * self.tpb + 0.5)
        return target - TICKS_LAUNCH_TO_TARGET + 1

    def min_gap(self):
        return self.closest if self.closest else MIN_GAP_EASY

    def comfortable_gap(self):
        # Far enough apart that the lane's note is idle before it is launched again.
        return max(RUN_TICKS) if self.closest else MIN_GAP_EASY


def parse_launch(text):
    frame, word = text.split(" ")
    return (int(frame), LANE_WORDS.index(word))


def read_levels(gira):
    """The game's level table, from the built game."""
    listing = subprocess.run([str(gira), "--list-levels"], check=True, capture_output=True,
                             text=True).stdout
    return [Level(line) for line in listing.splitlines() if line and not line.startswith("#")]


# ----------------------------------------------------------------------------------------------
# Rules (the same ones the game's chart parser enforces)


def check_chart(level, launches):
    """Returns a list of broken rules; empty when the chart is good."""
    problems = []
    if not launches:
        return ["no launches"]
    frames = [f for f, _ in launches]
    if any(b <= a for a, b in zip(frames, frames[1:])):
        problems.append("frames do not strictly increase")
    if frames[0] != level.first:
        problems.append("first launch %d != %d" % (frames[0], level.first))
    if frames[-1] != level.last:
        problems.append("last launch %d != %d" % (frames[-1], level.last))
    counts = [0] * level.lanes
    last_on = {}
    closest = None
    for f, lane in launches:
        if not 0 <= lane < level.lanes:
            problems.append("lane %d not in level" % lane)
            continue
        counts[lane] += 1
        if f + RUN_TICKS[lane] > level.jump:
            problems.append("note at %d still runs at the jump" % f)
        if lane in last_on:
            gap = f - last_on[lane]
            if gap < level.min_gap():
                problems.append("gap %d on %s at %d" % (gap, LANE_WORDS[lane], f))
            closest = gap if closest is None else min(closest, gap)
        last_on[lane] = f
    if counts != level.counts:
        problems.append("counts %s != %s" % (counts, level.counts))
    if level.closest and closest != level.closest:
        problems.append("closest gap %s != %d" % (closest, level.closest))
    if launches[:len(level.opening)] != level.opening:
        problems.append("opening")
    return problems


# ----------------------------------------------------------------------------------------------
# Generation

FIGURES = ["run", "alternate", "walk", "changes"]


def plan_phrases(level, rng):
    count = math.ceil(level.beats / PHRASE_BEATS)
    figures = []
    for p in range(count):
        if p == 0:
            figures.append("run")
        elif p == count - 1:
            figures.append("walk")
        elif figures[-1] != "rest" and p > 2 and rng.random() < 0.14:
            figures.append("rest")
        else:
            weights = [3, 3, 2, 1 + 3 * p / count]  # quick changes grow more common
            figures.append(rng.choices(FIGURES, weights)[0])
    return figures


def slot_weight(level, h, figure):
    t = (h / 2.0) / level.beats
    density = 0.45 + 1.1 * t
    beat_in_phrase = (h / 2.0) % PHRASE_BEATS
    if h % 2 == 0:
        metric = 1.0 if (h // 2) % 2 == 0 else 0.8
    else:
        metric = 0.1 + 0.5 * t
        if figure == "changes":
            metric *= 2.2
    if figure == "rest":
        density *= 0.06
    if beat_in_phrase >= PHRASE_BEATS - 1:
        density *= 0.5  # breathe at the end of each phrase
    return density * metric


class Chart:
    """Chosen slots (half-beat index -> frame) and the lanes fixed in advance."""

    def __init__(self, level):
        self.level = level
        self.frames = {}  # h -> frame
        self.fixed = {}  # h -> lane


def window_ok(sorted_frames, f, span, cap):
    """True when adding frame f keeps every open window of `span` frames at <= cap notes."""
    near = [g for g in sorted_frames if f - span < g < f + span] + [f]
    near.sort()
    for i, start in enumerate(near):
        n = 0
        for g in near[i:]:
            if g - start < span:
                n += 1
        if n > cap:
            return False
    return True


def choose_tight_pairs(level, chart, rng, taken):
    gap = level.closest
    step = round(2 * gap / level.tpb)  # half-beats between the pair's notes
    lo, hi = int(0.25 * 2 * level.beats), int(0.9 * 2 * level.beats)
    candidates = [h for h in range(lo, hi)
                  if level.frame_of_half(h + step) - level.frame_of_half(h) == gap]
    if not candidates:
        return False
    pairs = 2 if level.number <= 4 else 3
    zone = (hi - lo) / pairs
    for z in range(pairs):
        inside = [h for h in candidates if lo + z * zone <= h < lo + (z + 1) * zone - step]
        if not inside:
            return False
        h = rng.choice(inside)
        if level.number == 7:
            lane = 2  # the bonus level's pink lane carries its tightest figure
        else:
            lane = rng.choices(range(level.lanes), level.counts)[0]
        for x in (h, h + step):
            chart.frames[x] = level.frame_of_half(x)
            chart.fixed[x] = lane
            taken.add(x)
    return True


def choose_slots(level, chart, figures, rng):
    span = level.comfortable_gap()
    cap = level.lanes - 1
    last_h = 2 * level.beats
    taken = set()
    if level.opening:
        # Each fixed launch takes the half beat whose frame is nearest its own (a tick off at
        # most); free notes come after the last of them.
        h = 0
        for frame, lane in level.opening:
            while abs(level.frame_of_half(h + 1) - frame) < abs(level.frame_of_half(h) - frame):
                h += 1
            chart.frames[h] = frame
            chart.fixed[h] = lane
            taken.add(h)
        earliest_free = h + 1
    else:
        chart.frames[0] = level.frame_of_half(0)
        taken.add(0)
        earliest_free = 1
    if level.closest and not choose_tight_pairs(level, chart, rng, taken):
        return False
    chart.frames[last_h] = level.frame_of_half(last_h)
    taken.add(last_h)

    # Notes per phrase: rising through the song, a rest phrase nearly empty, and no phrase
    # asked for more than the lane gaps let it hold; what one phrase cannot take goes to others.
    phrase_count = len(figures)
    phrase_of = lambda h: min(phrase_count - 1, (h // 2) // PHRASE_BEATS)
    capacity = 0.85 * cap * PHRASE_BEATS * level.tpb / span
    weights = []
    for p in range(phrase_count):
        t = (p + 0.5) / phrase_count
        length = min(PHRASE_BEATS, level.beats - p * PHRASE_BEATS) / PHRASE_BEATS
        weights.append((0.06 if figures[p] == "rest" else 1.0) * (0.45 + 1.1 * t) * length)
    free_notes = level.total - len(chart.frames)
    quota = [0.0] * phrase_count
    open_phrases = set(range(phrase_count))
    left = float(free_notes)
    while left > 1e-9 and open_phrases:
        total_w = sum(weights[p] for p in open_phrases)
        spill = 0.0
        for p in sorted(open_phrases):
            quota[p] += left * weights[p] / total_w
            length = min(PHRASE_BEATS, level.beats - p * PHRASE_BEATS) / PHRASE_BEATS
            room = capacity * length
            if quota[p] > room:
                spill += quota[p] - room
                quota[p] = room
                open_phrases.discard(p)
        left = spill
    # Whole numbers that add up: largest remainders first.
    whole = [int(q) for q in quota]
    by_rest = sorted(range(phrase_count), key=lambda p: quota[p] - whole[p], reverse=True)
    for p in by_rest[:free_notes - sum(whole)]:
        whole[p] += 1

    keyed = {p: [] for p in range(phrase_count)}
    for h in range(earliest_free, last_h):
        if h in taken:
            continue
        p = phrase_of(h)
        w = slot_weight(level, h, figures[p])
        keyed[p].append((rng.random() ** (1.0 / w), h))
    chosen = sorted(chart.frames.values())

    def place(candidates, wanted):
        placed = 0
        for _, h in candidates:
            if placed == wanted:
                break
            if h in chart.frames:
                continue
            f = level.frame_of_half(h)
            if not window_ok(chosen, f, span, cap):
                continue
            chart.frames[h] = f
            chosen.append(f)
            chosen.sort()
            placed += 1
        return placed

    need = free_notes
    for p in range(phrase_count):
        keyed[p].sort(reverse=True)
        need -= place(keyed[p], whole[p])
    if need > 0:  # phrases that could not take their share: anywhere that still has room
        everything = sorted((k for p in keyed for k in keyed[p]), reverse=True)
        need -= place(everything, need)
    return need == 0


def assign_lanes(level, chart, figures, rng):
    halves = sorted(chart.frames)
    n = len(halves)
    span = level.comfortable_gap()
    counts = list(level.counts)
    assigned = [0] * level.lanes
    last_frame = [-10 ** 6] * level.lanes
    fixed_by_lane = {lane: sorted(chart.frames[h] for h, l in chart.fixed.items() if l == lane)
                     for lane in range(level.lanes)}
    launches = []
    phrase_of = lambda h: min(len(figures) - 1, (h // 2) // PHRASE_BEATS)
    current_phrase, motif, j, prev = -1, None, 0, None
    for i, h in enumerate(halves):
        f = chart.frames[h]
        p = phrase_of(h)
        if p != current_phrase:
            current_phrase, j = p, 0
            by_need = sorted(range(level.lanes), key=lambda l: counts[l] - assigned[l],
                             reverse=True)
            motif = (by_need[0], by_need[1] if level.lanes > 1 else by_need[0],
                     rng.randrange(level.lanes), rng.choice([1, -1]))
        if h in chart.fixed:
            lane = chart.fixed[h]
        else:
            def allowed(lane):
                if assigned[lane] >= counts[lane] - fixed_remaining(lane, f):
                    return False
                if f - last_frame[lane] < span:
                    return False
                ahead = [g for g in fixed_by_lane[lane] if g > f]
                return not ahead or ahead[0] - f >= span

            def fixed_remaining(lane, frame):
                return sum(1 for g in fixed_by_lane[lane] if g > frame)

            options = [l for l in range(level.lanes) if allowed(l)]
            if not options:
                return None
            deficit = {l: counts[l] * (i + 1) / n - assigned[l] for l in options}
            figure = figures[p]
            a, b, start, direction = motif
            if figure == "run":
                wish = a
            elif figure == "alternate":
                wish = a if j % 2 == 0 else b
            elif figure == "walk":
                wish = (start + direction * j) % level.lanes
            elif figure == "changes" and prev is not None:
                wish = min(level.lanes - 1, max(0, prev + rng.choice([1, -1])))
            else:
                wish = rng.randrange(level.lanes)
            # A lane whose remaining notes barely fit in the time left must take this slot.
            room = (level.last - f) / span + 1
            pressure = {l: (counts[l] - assigned[l]) / room for l in options}
            pressed = max(options, key=lambda l: (pressure[l], rng.random()))
            behind = max(options, key=lambda l: (deficit[l], rng.random()))
            if pressure[pressed] > 0.7:
                lane = pressed
            elif wish in options and deficit[wish] > -0.8 and deficit[behind] < 1.6:
                lane = wish
            else:
                lane = behind
        launches.append((f, lane))
        assigned[lane] += 1
        last_frame[lane] = f
        prev = lane
        j += 1
    return launches


def generate(level):
    for attempt in range(MAX_ATTEMPTS):
        seed = "%s:%d" % (level.key, attempt)
        rng = random.Random(seed)
        figures = plan_phrases(level, rng)
        chart = Chart(level)
        if not choose_slots(level, chart, figures, rng):
            continue
        launches = assign_lanes(level, chart, figures, rng)
        if launches is None or check_chart(level, launches):
            continue
        halves = sorted(chart.frames)
        return seed, figures, list(zip(halves, launches))
    raise SystemExit("chartgen: no valid chart for %s in %d attempts" % (level.key, MAX_ATTEMPTS))


def render(level, seed, figures, placed):
    counts = ", ".join("%s %d" % (LANE_WORDS[i], c) for i, c in enumerate(level.counts))
    bpm = 60.0 * 24.0 / level.tpb
    lines = [
        "# %s: %s - \"%s\". %d launches (%s)." % (level.key, level.band, level.song,
                                                  level.total, counts),
        "# Generated by tools/chartgen/chartgen.py with seed \"%s\"; change the generator, not "
        "this file." % seed,
        "# <frame> <Lane>: the note reaches its target 12 ticks after its launch frame, on beat"
        " b of the",
        "# song's grid at tick %.4f + b * %.4f (%.2f bpm)." % (level.origin, level.tpb, bpm),
    ]
    phrase = -1
    for h, (frame, lane) in placed:
        p = min(len(figures) - 1, (h // 2) // PHRASE_BEATS)
        if p != phrase:
            phrase = p
            lines.append("")
            lines.append("# bars %d-%d: %s" % (2 * p + 1, 2 * p + 2, figures[p]))
        beat = ("%d" % (h // 2)) if h % 2 == 0 else ("%d.5" % (h // 2))
        lines.append("%d %s  # beat %s" % (frame, LANE_WORDS[lane], beat))
    return "\n".join(lines) + "\n"


def find_gira(root):
    for build in ("build", "build-release", "build-asan"):
        candidate = root / build / "src" / "gira"
        if candidate.is_file():
            return candidate
    raise SystemExit("chartgen: no built game found: build it first, or name it with --gira")


def main():
    here = pathlib.Path(__file__).resolve().parent
    root = here.parent.parent
    default_out = root / "src" / "levels" / "charts"
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--gira", type=pathlib.Path)
    parser.add_argument("--out", type=pathlib.Path, default=default_out)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    levels = read_levels(args.gira or find_gira(root))

    stale = []
    for level in levels:
        seed, figures, placed = generate(level)
        text = render(level, seed, figures, placed)
        path = args.out / ("%s.chart" % level.key)
        if args.check:
            if not path.exists() or path.read_text() != text:
                stale.append(str(path))
            continue
        args.out.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        print("%s: %d launches, seed %s" % (level.key, len(placed), seed))
    if stale:
        print("chartgen: out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
