"""The phone player's flows in the browser checks (used by browser-test.py): the latency
calibration on the settings screen done by touch and the next play judged with what it saved, and
an account's play made with the server gone, kept on the device (in the browser's storage before
any request about it leaves, and across a reload) and reaching the server once it answers."""

import base64
import json
import os
import shutil
import sqlite3
import tempfile
import time

import phone

# How late the driver's fingers tap in calibration. A step starts at its button's tap, handled
# up to a frame late on a busy page, so the measured offset may fall short of it by that much.
LATE_MS = 300
# The calibration's screens (stage pixels): its primary button (START, NEXT, SAVE) and a point of
# the tap pad away from every button.
PRIMARY = (240, 582)
PAD = (240, 400)
LOOK_BEATS, LISTEN_BEATS, BAR = 16, 24, 4
LEAD_IN_MS, BEAT_MS = 1000, 750
LOOK_MS, LISTEN_MS = 13000, 20500  # each step's length from its start

# Notes what the page's record folder (IndexedDB "/data", one entry per file) holds once each
# write to it has committed, and a copy of it at each account write's request (a body with
# "rid="), taken as the request leaves. The listener on each transaction's end is added before
# the storage's own code sets its handler, so it runs first.
RECORD_PROBE = """(function() {
  var landed = {};
  window.giraSent = [];
  var transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function() {
    var t = transaction.apply(this, arguments), changes = {};
    t.giraChanges = changes;
    t.addEventListener('complete', function() {
      Object.keys(changes).forEach(function(k) {
        if (changes[k]) landed[k] = changes[k]; else delete landed[k];
      });
    });
    return t;
  };
  var put = IDBObjectStore.prototype.put, del = IDBObjectStore.prototype['delete'];
  IDBObjectStore.prototype.put = function(value, key) {
    if (typeof key === 'string' && this.transaction.giraChanges && value && value.contents)
      this.transaction.giraChanges[key] = new Uint8Array(value.contents);
    return put.apply(this, arguments);
  };
  IDBObjectStore.prototype['delete'] = function(key) {
    if (typeof key === 'string' && this.transaction.giraChanges)
      this.transaction.giraChanges[key] = null;
    return del.apply(this, arguments);
  };
  // What the storage held before this page wrote to it.
  var open = indexedDB.open('/data');
  open.onupgradeneeded = function(e) { e.target.transaction.abort(); };
  open.onsuccess = function() {
    var db = open.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); return; }
    var store = db.transaction(['FILE_DATA']).objectStore('FILE_DATA');
    store.openCursor().onsuccess = function(e) {
      var c = e.target.result;
      if (!c) { db.close(); return; }
      if (!(c.key in landed) && c.value && c.value.contents)
        landed[c.key] = new Uint8Array(c.value.contents);
      c['continue']();
    };
  };
  var send = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function(body) {
    var text = typeof body === 'string' ? body : body ? new TextDecoder().decode(body) : '';
    if (text.indexOf('rid=') >= 0) {
      var files = {};
      Object.keys(landed).forEach(function(k) { files[k] = landed[k]; });
      window.giraSent.push({body: text, files: files});
    }
    return send.apply(this, arguments);
  };
  window.giraBase64 = function(bytes) {
    var out = '';
    for (var i = 0; i < bytes.length; i += 32768)
      out += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
    return btoa(out);
  };
})();"""

# Each account write's request so far: its body and the record folder's files then (base64).
SENT = """window.giraSent.map(function(s) {
  var files = {};
  Object.keys(s.files).forEach(function(k) { files[k] = giraBase64(s.files[k]); });
  return {body: s.body, files: files};
})"""

# The record folder's files as the browser's storage holds them now (base64).
STORED_NOW = """new Promise(function(done, fail) {
  var open = indexedDB.open('/data');
  open.onerror = function() { fail(open.error); };
  open.onsuccess = function() {
    var db = open.result, files = {};
    var store = db.transaction(['FILE_DATA']).objectStore('FILE_DATA');
    store.openCursor().onsuccess = function(e) {
      var c = e.target.result;
      if (!c) { db.close(); done(files); return; }
      if (c.value && c.value.contents) files[c.key] = giraBase64(new Uint8Array(c.value.contents));
      c['continue']();
    };
  };
})"""


# Removes the settings file from the browser's storage (with no game page open to write it back).
FORGET_SETTINGS = """new Promise(function(done, fail) {
  var open = indexedDB.open('/data');
  open.onerror = function() { fail(open.error); };
  open.onsuccess = function() {
    var db = open.result;
    var tx = db.transaction(['FILE_DATA'], 'readwrite');
    tx.objectStore('FILE_DATA')['delete']('/data/settings.conf');
    tx.oncomplete = function() { db.close(); done(true); };
    tx.onerror = function() { db.close(); fail(tx.error); };
  };
})"""

def record_of(files):
    """The local record's values by key, from its folder's files ({path: base64})."""
    folder = tempfile.mkdtemp(prefix="gira-record-")
    try:
        for path, data in files.items():
            with open(os.path.join(folder, os.path.basename(path)), "wb") as f:
                f.write(base64.b64decode(data))
        db = os.path.join(folder, "scoreData.db")
        if not os.path.exists(db):
            return {}
        con = sqlite3.connect(db)
        try:
            return {k: json.loads(v) for k, v in con.execute("SELECT key, value FROM record")}
        finally:
            con.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def kept_writes(files):
    """The outbox's entries in the stored record: (path, rid) each."""
    out = []
    for entry in record_of(files).get("outbox", []):
        fields = entry[3] if isinstance(entry, list) and len(entry) > 3 else []
        named = dict(zip(fields[0::2], fields[1::2]))
        out.append((entry[1], named.get("rid")))
    return out


def settings_of(files):
    data = files.get("/data/settings.conf")
    return base64.b64decode(data).decode() if data else ""


def field(body, name):
    for pair in body.split("&"):
        key, _, value = pair.partition("=")
        if key == name:
            return value
    return None


def sent_before_kept(browser):
    """The account writes whose request left before the browser's storage held them in the
    outbox: a line each (none when every one was kept first)."""
    problems = []
    for sent in browser.evaluate(SENT):
        rid = field(sent["body"], "rid")
        if rid not in [r for _, r in kept_writes(sent["files"])]:
            problems.append("a request (rid %s) left before the browser's storage kept it: %s"
                            % (rid, sent["body"][:60]))
    return problems


def page(point):
    return phone.stage_to_page(point[0], point[1], phone.PHONE)


def calibrate_by_touch(browser, say):
    """The calibration's two steps by touch: START, a tap LATE_MS after each of the 16 flashes,
    NEXT, a tap LATE_MS after each of the 18 clicks, SAVE."""
    clock = phone.Clock(browser)
    ids = iter(range(3000, 4000))

    def tap(point, at):
        phone.tap_at(browser, clock, at, [page(point)], next(ids))

    start = clock.page_now() + 500
    tap(PRIMARY, start)
    for k in range(LOOK_BEATS):
        tap(PAD, start + LEAD_IN_MS + BEAT_MS * k + LATE_MS)
    listen = start + LOOK_MS + 800
    tap(PRIMARY, listen)
    for k in range(LISTEN_BEATS):
        if k % BAR != BAR - 1:
            tap(PAD, listen + LEAD_IN_MS + BEAT_MS * k + LATE_MS)
    # (the clicks start with the song, when the page has handled NEXT: on a busy page that may
    # be a good while after the touch; a SAVE touch after the saving lands on no button)
    for after in (2000, 3500, 5000):
        tap(PRIMARY, listen + LISTEN_MS + after)
    say("calibrated by touch, every tap %d ms late" % LATE_MS)


def play_late_by_touch(browser, level, lanes, late_ms):
    """Touches each note of the level being played about `late_ms` after its moment by the
    stage's clock (read beside the page's shortly before each note), within 12 ms either way;
    returns how many were touched."""
    clock = phone.Clock(browser)
    reading = []

    def sample():
        page_ms, stage_ms = browser.evaluate("[performance.now(), Module._gira_stage_moment()]")
        if stage_ms >= 0:
            reading[:] = [page_ms, stage_ms]
        return stage_ms >= 0

    deadline = time.time() + 60
    while not sample():
        if time.time() > deadline:
            raise RuntimeError("the level did not start")
        time.sleep(0.05)
    touched, ids = 0, iter(range(5000, 9000))
    # A hand's spread around the lateness: a play touched exactly on every moment would be a
    # near copy of any other such play of the level, which the server refuses.
    spread = (-12, -4, 4, 12, -8, 8, 0)
    for n, (stage_ms, note_lanes) in enumerate(phone.chart_moments(level)):
        off = late_ms + spread[n % len(spread)]
        target = reading[0] + stage_ms - reading[1] + off
        if target - clock.page_now() > 400:
            clock.wait_until(target - 300)
            sample()
            target = reading[0] + stage_ms - reading[1] + off
        points = [phone.lane_point(lane, lanes, phone.PHONE) for lane in note_lanes]
        phone.tap_at(browser, clock, target, points, next(ids))
        touched += len(points)
    time.sleep(1.0)
    return touched


def last_dump(lines, screen):
    for line in reversed(lines):
        if line.startswith("{") and ('"screen":"%s"' % screen) in line:
            return json.loads(line)
    return None


def saved_input_offset(lines):
    """The input offset the calibration saved, as its last dump shows it (None: not saved)."""
    saved = last_dump(lines, "calibrate.saved")
    return saved["stage"].get("inputOffsetMs") if saved else None


def check_calibrated_play(lines, touched):
    """What is wrong with the calibration's outcome and the play after it (a line each)."""
    problems = []
    saved = last_dump(lines, "calibrate.saved")
    if saved is None:
        return ["the calibration was not saved"], None
    measured = saved["stage"]
    input_ms = measured.get("inputOffsetMs")
    if input_ms is None or not LATE_MS / 2 <= input_ms <= LATE_MS + 60:
        problems.append("taps %d ms late measured as an input offset of %s ms"
                        % (LATE_MS, input_ms))
    if measured.get("audioOffsetMs") is None:
        problems.append("the calibration measured no audio offset")
    played = last_dump(lines, "lvl1_1")
    stage = played and played.get("stage")
    if not stage:
        return problems + ["the level after the calibration dumped no stage"], measured
    if stage.get("inputDelayMs") != input_ms:
        problems.append("the level after the calibration judged with an input delay of %s ms, "
                        "not the saved %s ms" % (stage.get("inputDelayMs"), input_ms))
    errors = [e / 1000.0 for lane in stage["timing"] for e in lane["errorsUs"]]
    mean = sum(errors) / len(errors) if errors else None
    # The touches came the saved offset late: taken off, they are on time. Left on, they would
    # hit nothing (a hit lies within 92.6 ms of its moment).
    if len(errors) < 0.9 * touched or abs(mean) > (input_ms or 0) / 2:
        problems.append("touches %s ms late after calibrating: %d of %d hit, mean error %s ms"
                        % (input_ms, len(errors), touched, mean))
    return problems, dict(measured, hits=len(errors), touched=touched, meanErrorMs=mean)


def server_figures(db, name):
    """(score, fans, cash, plays of level 1) of an account on the server's database."""
    with sqlite3.connect(db, timeout=10) as con:
        row = con.execute("SELECT id, score, fans, cash FROM players WHERE name = ?",
                          (name,)).fetchone()
        if row is None:
            return None
        plays = con.execute("SELECT COALESCE(SUM(plays), 0) FROM level_scores WHERE "
                            "player_id = ?", (row[0],)).fetchone()[0]
    return row[1], row[2], row[3], plays
