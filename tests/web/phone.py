"""The browser checks on a phone's profile (a 390 x 844 page at device scale 3, touch, the CPU
full speed or slowed four times): sound from the first touch, touches judged at their own
moments, and the game kept for offline play. Used by browser-test.py."""

import json
import os
import re
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CHARTS = os.path.join(HERE, "..", "..", "src", "levels", "charts")

PHONE = (390, 844)
SIDEWAYS = (844, 390)
STAGE = (480, 800)
LANES = ["Verde", "Roja", "Rosa", "Azul", "Naranja"]
BUTTON_MIDDLE_Y = 672  # the lane buttons' middle on the stage (616 + 112 / 2)
TICKS_LAUNCH_TO_TARGET = 12
PRESS_MS = 40  # each finger comes down this long before it lifts (a tap is a press and a release)
SEND_AFTER_MS = 2  # each touch event is sent this long after the moment it carries

# Where a stage point lies on the page. The stage fills the page (the default fit, stretched);
# a fit that keeps the stage's shape maps it here.
def stage_to_page(x, y, viewport):
    return x * viewport[0] / STAGE[0], y * viewport[1] / STAGE[1]


def lane_point(lane, lanes, viewport):
    column = STAGE[0] / lanes
    return stage_to_page(column * (LANES.index(lane) + 0.5), BUTTON_MIDDLE_Y, viewport)


def chart_moments(level):
    """The moments (ms on the stage's clock) at which the level's notes are centred on their
    targets, each with its lanes: a note launched on frame f is centred on tick f - 1 + 12."""
    moments = {}
    with open(os.path.join(CHARTS, level + ".chart")) as f:
        for line in f:
            m = re.match(r"\s*(\d+)\s+(\w+)", line)
            if m:
                tick = int(m.group(1)) - 1 + TICKS_LAUNCH_TO_TARGET
                moments.setdefault(tick * 1000000 // 24, []).append(m.group(2))
    return sorted((us / 1000.0, lanes) for us, lanes in moments.items())


# Every node that sends sound to the speakers also feeds an analyser the checks read.
SOUND_PROBE = """(function() {
  var connect = AudioNode.prototype.connect;
  window.giraAnalysers = [];
  AudioNode.prototype.connect = function(target) {
    var result = connect.apply(this, arguments);
    if (target instanceof AudioDestinationNode) {
      var analyser = this.context.createAnalyser();
      analyser.fftSize = 2048;
      connect.call(this, analyser);
      window.giraAnalysers.push(analyser);
    }
    return result;
  };
})();"""

# The audio context's state and the loudest output level (RMS, 0..1) heard now.
SOUND_NOW = """(function() {
  var sdl = Module['SDL2'], context = sdl && sdl.audioContext;
  var level = 0;
  (window.giraAnalysers || []).forEach(function(a) {
    var data = new Float32Array(a.fftSize);
    a.getFloatTimeDomainData(data);
    var sum = 0;
    for (var i = 0; i < data.length; ++i) sum += data[i] * data[i];
    level = Math.max(level, Math.sqrt(sum / data.length));
  });
  return {state: context ? context.state : 'none', level: level};
})()"""

PLAIN_PAGE = """<!doctype html>
<meta name="viewport" content="width=device-width, initial-scale=1">
<body style="margin:0;height:100vh;touch-action:none">
<script>
  window.stamps = [];
  addEventListener('touchend', function(e) { window.stamps.push(e.timeStamp); });
</script>
"""


class Clock:
    """The page's clock (performance.now(), ms) read from here: the page's time origin is on the
    machine's own wall clock, which this process shares. (Asking the page for its time would
    place it only within the round trip, and a busy page answers late.)"""

    def __init__(self, browser):
        self.origin = browser.evaluate("performance.timeOrigin")

    def page_now(self):
        return time.time() * 1000.0 - self.origin

    def wall(self, page_ms):
        """The moment `page_ms` of the page's clock on the wall clock, in s (as the browser's
        input events take their moments)."""
        return (self.origin + page_ms) / 1000.0

    def wait_until(self, page_ms):
        while True:
            left = page_ms - self.page_now()
            if left <= 0:
                return
            time.sleep(min(left, 20.0) / 1000.0 if left > 2 else 0)


def tap_at(browser, clock, page_ms, points, first_id):
    """One tap of each point that happens at `page_ms` by the page's clock: a press PRESS_MS
    before it, the release at it. Each event carries its moment (the browser stamps it with that
    moment whenever it reaches the page, as it does a phone's touch handed over late) and is sent
    just after it, without waiting for a busy page; returns how late the release was sent (ms)."""
    press = page_ms - PRESS_MS
    clock.wait_until(press + SEND_AFTER_MS)
    browser.send_nowait("Input.dispatchTouchEvent", {
        "type": "touchStart", "timestamp": clock.wall(press),
        "touchPoints": [{"x": x, "y": y, "id": first_id + i} for i, (x, y) in enumerate(points)]})
    clock.wait_until(page_ms + SEND_AFTER_MS)
    late = clock.page_now() - page_ms
    browser.send_nowait("Input.dispatchTouchEvent", {
        "type": "touchEnd", "timestamp": clock.wall(page_ms), "touchPoints": []})
    return late


def plain_touch_delay(browser, address, taps=30):
    """How far from the moment a touch carries a plain page's touchend says it happened (its
    timeStamp), on average, in ms: the browser's own share of any touch's error."""
    browser.send("Page.navigate", {"url": "http://%s/checks/plain-touch.html" % address})
    deadline = time.time() + 30
    while time.time() < deadline:
        try:
            if browser.evaluate("document.readyState") == "complete" and browser.evaluate(
                    "Array.isArray(window.stamps)"):
                break
        except RuntimeError:
            pass
        time.sleep(0.1)
    clock = Clock(browser)
    start = clock.page_now() + 300
    moments = [start + i * 250 for i in range(taps)]
    for i, moment in enumerate(moments):
        tap_at(browser, clock, moment, [(195, 400)], 100 + i)
    time.sleep(1.0)
    stamps = browser.evaluate("window.stamps")
    if len(stamps) != taps:
        raise RuntimeError("the plain page saw %d of %d touches" % (len(stamps), taps))
    return sum(s - t for s, t in zip(stamps, moments)) / taps


def play_level_by_touch(browser, level, lanes, viewport, gallery, shot_name, report):
    """Taps each note of the level being played at its centred moment by the page's clock, and
    samples the sound; returns {'sent_late': mean ms the releases were sent after the moments
    they carry, 'taps': count, 'sound': [(state, level)...]}."""
    clock = Clock(browser)
    samples = []  # (page ms, stage ms): the stage's clock beside the page's, read in one go

    def sample():
        page, stage = browser.evaluate("[performance.now(), Module._gira_stage_moment()]")
        if stage >= 0:
            samples.append((page, stage))
        return stage >= 0

    def page_of(stage_ms):
        # The stage's clock follows the song, whose pace may differ a little from the page's:
        # its rate over the last seconds, from the newest reading.
        page, stage = samples[-1]
        rate = 1.0
        older = [x for x in samples if page - x[0] >= 1000]
        if older:
            # (the stage waits for a song that stalls: never taken as standing still)
            rate = min(1.5, max(0.5, (stage - older[-1][1]) / (page - older[-1][0])))
        return page + (stage_ms - stage) / rate

    deadline = time.time() + 60
    while not sample():
        if time.time() > deadline:
            raise RuntimeError("the level did not start")
        time.sleep(0.05)
    moments = chart_moments(level)
    late, sound, shot = [], [], False
    next_id = 1000
    reading = [20.0]  # how long a reading of the page's clocks takes, ms
    for stage_ms, note_lanes in moments:
        # With time to spare: the stage's clock again, the sound, and once, the play field.
        if page_of(stage_ms) - clock.page_now() > 700 and len(late) >= 5:
            # (some touches in: a page loaded again waits for one to sound, and a slowed page
            # takes its time to hand it over)
            sound.append(tuple(browser.evaluate(SOUND_NOW).values()))
            if not shot and page_of(stage_ms) - clock.page_now() > 1500:
                browser.screenshot(os.path.join(gallery, "web-" + shot_name))
                shot = True
        # The stage's clock read just before the finger comes down (it follows the song, and
        # wavers a little with it).
        # (a slowed page answers late: the reading is left out when it would make the finger late)
        if page_of(stage_ms) - clock.page_now() > PRESS_MS + 3 * reading[0] + 30:
            clock.wait_until(page_of(stage_ms) - PRESS_MS - 2 * reading[0] - 20)
            before = clock.page_now()
            sample()
            reading[0] = max(10.0, 0.7 * reading[0] + 0.3 * (clock.page_now() - before))
        target = page_of(stage_ms)
        points = [lane_point(l, lanes, viewport) for l in note_lanes]
        sent_late = tap_at(browser, clock, target, points, next_id)
        next_id += len(points)
        late.extend([sent_late] * len(points))
    first, last = samples[0], samples[-1]
    report("the stage's clock ran at %.4f of the page's" % (
        (last[1] - first[1]) / (last[0] - first[0])))
    time.sleep(1.0)
    sound.append(tuple(browser.evaluate(SOUND_NOW).values()))
    report("touched %d notes, releases sent %.1f ms after the moments they carry on average"
           % (len(late), sum(late) / len(late)))
    return {"sent_late": sum(late) / len(late), "taps": len(late), "sound": sound}


def stage_of(lines):
    """The stage figures of the last dump among the console lines."""
    for line in reversed(lines):
        if line.startswith("{") and '"stage":' in line:
            return json.loads(line)["stage"]
    return None


def timing_figures(stage, played):
    """(hits, mean error of the hits in ms: judged moment less the note's) of a play whose touches
    happened at the notes' moments."""
    errors = [e / 1000.0 for lane in stage["timing"] for e in lane["errorsUs"]]
    if not errors:
        return 0, None
    return len(errors), sum(errors) / len(errors)


def judge_timing(stage, played, plain_delay):
    """None when at least 95 % of the on-time touches hit and their mean error is within 10 ms
    of the plain page's own delay; else what is wrong."""
    if stage is None:
        return "no stage figures were dumped"
    hits, mean = timing_figures(stage, played)
    if hits < 0.95 * played["taps"]:
        return "%d of %d on-time touches hit" % (hits, played["taps"])
    if abs(mean - plain_delay) > 10:
        return ("on-time touches judged %.1f ms late on average; a plain page's touches %.1f ms"
                % (mean, plain_delay))
    return None


def judge_sound(played):
    states = set(s for s, _ in played["sound"])
    loudest = max(level for _, level in played["sound"])
    if states != {"running"}:
        return "the audio context was %s during the level" % sorted(states)
    if loudest < 0.01:
        return "the level was silent (loudest RMS %.4f)" % loudest
    return None
