#!/usr/bin/env python3
"""The web game in a real browser: starts gira-server --web on loopback and a headless Chromium,
loads the page with each check's script in its address (?script=PATH), and checks the console's
lines against the script's `#expect` lines, in order (as the headless scenarios do). Screenshots
named by the scripts' `shot` commands go to the gallery folder.

Then the same on a phone's profile (phone.py; the scripts in phone/): sound from the first touch,
each note of a level touched at its moment by the page's clock with the CPU at full speed and
slowed four times, and a start with the server gone, from the page's offline copy.

Usage: browser-test.py GIRA_SERVER WEB_DIR GALLERY_DIR [CHECK.script...]
With CHECK.script files only those run (a phone/ script among them runs the phone's checks).
Exit status 77 (a skip) when Chromium or the built page is missing."""

import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# Points on the two leftmost lane buttons of a three-lane level, in stage (= page) pixels.
TWO_LANES = [(80, 670), (240, 670)]
# The middle of the registration screen's user field (its box: 52, 146, 376 x 56).
USER_FIELD = (240, 174)
SCRIPT_TIMEOUT = 400  # seconds for one page's script, on a slow machine
# The CPU rates at which the touches' timing is held to its bounds (phone.judge_timing). With the
# CPU slowed four times the figures are shown only: this headless browser's page, drawing a
# 1170 x 2532 canvas without a GPU, leaves its audio buffers unfilled and hands touches to the
# game up to 600 ms late, and one note in ten or so is missed.
TIMING_HELD_AT = (1,)


def skip(why):
    print("SKIP: " + why)
    sys.exit(77)


def start_server(binary, site, work):
    out = open(os.path.join(work, "server.out"), "w+")
    err = open(os.path.join(work, "server.log"), "w")
    proc = subprocess.Popen([binary, "--listen", "127.0.0.1:0", "--db",
                             os.path.join(work, "server.db"), "--web", site],
                            stdout=out, stderr=err)
    deadline = time.time() + 30
    while time.time() < deadline:
        out.flush()
        with open(out.name) as f:
            for line in f:
                if line.startswith("listening on "):
                    return proc, line.split()[-1]
        if proc.poll() is not None:
            break
        time.sleep(0.05)
    proc.kill()
    raise RuntimeError("gira-server did not start")


def expectations(script_path):
    with open(script_path) as f:
        return [line[len("#expect "):].rstrip("\n") for line in f if line.startswith("#expect ")]


def run_page(browser, url, gallery, actions, shots=True):
    """Loads `url` and collects console lines until the script's end line; returns them."""
    browser.send("Page.navigate", {"url": url})
    return collect(browser, gallery, actions, shots)


def collect(browser, gallery, actions, shots=True):
    lines = []
    deadline = time.time() + SCRIPT_TIMEOUT
    while time.time() < deadline:
        event = browser.next_event(1.0)
        if event is None:
            continue
        text = cdp.console_text(event)
        if event.get("method") == "Runtime.exceptionThrown":
            lines.append("exception: " + str(event["params"]["exceptionDetails"]))
            print(lines[-1])
        if text is None:
            continue
        lines.append(text)
        if text.startswith("shot "):
            name = text[len("shot "):].strip()
            if name in actions:
                actions[name](browser, lines)
            if shots:
                browser.screenshot(os.path.join(gallery, "web-" + os.path.basename(name)))
        if text == "script done" or text.startswith("script failed"):
            return lines
    lines.append("script failed: no end within %d s" % SCRIPT_TIMEOUT)
    return lines


def give_cash(db, name, cash):
    """Sets an account's cash on the server's own database (as a play elsewhere would)."""
    with sqlite3.connect(db, timeout=10) as con:
        con.execute("UPDATE players SET cash = ? WHERE name = ?", (cash, name))


def account_on_server(db, name):
    with sqlite3.connect(db, timeout=10) as con:
        return con.execute("SELECT cash, guitars FROM players WHERE name = ?", (name,)).fetchone()


# What a phone's keyboard sends into the focused field: key events that carry no key (229) and
# the text as input events.
PHONE_TYPING = """(function() {
  var field = document.getElementById('typing');
  if (document.activeElement !== field) return 'the hidden field has no focus';
  function key() {
    var k = new KeyboardEvent('keydown', {bubbles: true});
    Object.defineProperty(k, 'keyCode', {get: function() { return 229; }});
    field.dispatchEvent(k);
  }
  ['Z', 'o', '\u00eb', 'x'].forEach(function(c) {
    key();
    field.dispatchEvent(new InputEvent('input', {data: c, inputType: 'insertText'}));
  });
  key();
  field.dispatchEvent(new InputEvent('input', {inputType: 'deleteContentBackward'}));
  return 'typed';
})()"""


def type_like_a_phone(browser, lines):
    # A finger on the registration screen's user field.
    browser.touch("touchStart", [USER_FIELD])
    time.sleep(0.05)
    browser.touch("touchEnd", [])
    time.sleep(0.3)
    result = browser.send("Runtime.evaluate", {"expression": PHONE_TYPING, "returnByValue": True})
    print("phone keyboard: " + str(result.get("result", {}).get("value")))


def tap_two_lanes(browser, lines):
    browser.touch("touchStart", TWO_LANES)
    time.sleep(0.08)
    browser.touch("touchEnd", [])


def check_expectations(check, lines):
    """The first `#expect` line the console lacks, in order, or None."""
    output = "\n".join(lines)
    at = 0
    for expect in expectations(check):
        found = output.find(expect, at)
        if found < 0:
            return expect
        at = found + len(expect)
    return None


def script_problem(name, lines):
    """What a phone/ script's console lacks (its end line or an `#expect` line), or None."""
    missing = check_expectations(os.path.join(HERE, "phone", name), lines)
    if lines[-1] != "script done" or missing:
        return "missing " + missing if missing else lines[-1]
    return None


def phone_flows(browser, base, gallery, db, say):
    """A phone player's flows on the phone's profile, the CPU at full speed: the calibration on
    the settings screen by touch and the next play judged with its offsets, that play made as an
    account with the server gone and kept on the device, a reload while it is still gone, and the
    play reaching the server once it is back. Returns the failures, each a line."""
    failures = []
    browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": flows.RECORD_PROBE})
    browser.send("Network.enable")
    touched = [0]

    def gone(b, lines):
        b.send("Network.setBlockedURLs", {"urls": ["*.php*"]})

    def play(b, lines):
        # Each note touched as late as the calibration found the taps to be.
        late = flows.saved_input_offset(lines)
        touched[0] = flows.play_late_by_touch(b, "lvl1_1", 3,
                                              flows.LATE_MS if late is None else late)

    actions = {"phone-calibrate.png": lambda b, lines: flows.calibrate_by_touch(b, say),
               "phone-server-gone.png": gone,
               "phone-calibrated-level-start.png": play}
    started = time.time()
    name = "4-calibrate-offline.script"
    lines = run_page(browser, base + "?script=checks/" + name, gallery, actions)
    problems = [p for p in [script_problem(name, lines)] if p]
    calibrated, measured = flows.check_calibrated_play(lines, touched[0])
    problems += calibrated
    say("calibration by touch and the play after it: %s" % measured)
    problems += flows.sent_before_kept(browser)
    stored = browser.evaluate(flows.STORED_NOW)
    kept = flows.kept_writes(stored)
    say("kept in the browser's storage after the offline play: %s" % [p for p, _ in kept])
    if "saveScoreV2.php" not in [p for p, _ in kept]:
        problems.append("the offline play's score report is not kept in the browser's storage "
                        "(%s)" % kept)
    settings = flows.settings_of(stored)
    if measured:
        for key in ("inputOffsetMs", "audioOffsetMs"):
            line = "%s.offsetMs = %s" % (key[:5], measured.get(key))
            if line not in settings:
                problems.append("the stored settings lack '%s': %r" % (line, settings))
    played = flows.last_dump(lines, "lvl1_1")
    if problems:
        failures.extend("%s: %s" % (name, p) for p in problems)
        print("---- console ----\n" + "\n".join(lines)[-4000:])
        return failures
    say("ok   phone %s (%.0f s)" % (name, time.time() - started))

    def reloaded(b, lines):
        # Loaded again with the server still gone: the kept play is still there; then the
        # server comes back.
        again = flows.kept_writes(b.evaluate(flows.STORED_NOW))
        if again != kept:
            problems.append("after a reload the storage keeps %s, not %s" % (again, kept))
        b.send("Network.setBlockedURLs", {"urls": []})

    started = time.time()
    name = "5-back-online.script"
    lines = run_page(browser, base + "?script=checks/" + name, gallery,
                     {"phone-reloaded-offline.png": reloaded})
    problems += [p for p in [script_problem(name, lines)] if p]
    problems += flows.sent_before_kept(browser)
    # The server holds the play once: its score, fans and cash, one play of the level.
    profile = played["profile"]
    wanted = (profile["score_total"], profile["fans"], profile["cash"], 1)
    deadline = time.time() + 10
    while flows.server_figures(db, "Phone Player") != wanted and time.time() < deadline:
        time.sleep(0.2)
    held = flows.server_figures(db, "Phone Player")
    say("the server holds (score, fans, cash, plays) %s for the account; the kept play gave %s"
        % (held, wanted))
    if held != wanted:
        problems.append("the server holds %s (score, fans, cash, plays), not %s" % (held, wanted))
    menu = flows.last_dump(lines, "menu2")
    if menu and [menu["profile"][k] for k in ("score_total", "fans", "cash")] != list(wanted[:3]):
        problems.append("the profile loaded after the login is %s" % menu["profile"])
    deadline = time.time() + 10
    while flows.kept_writes(browser.evaluate(flows.STORED_NOW)) and time.time() < deadline:
        time.sleep(0.2)
    left = flows.kept_writes(browser.evaluate(flows.STORED_NOW))
    if left:
        problems.append("the storage still keeps %s once the server answered" % left)
    shown = flows.last_dump(lines, "ajustes")
    latency = shown and shown["controls"].get("tLatencia", {}).get("text", "")
    if not latency or ("%d ms" % measured["inputOffsetMs"]) not in latency:
        problems.append("after the reload the settings screen says %r" % latency)
    browser.send("Network.disable")
    if problems:
        failures.extend("%s: %s" % (name, p) for p in problems)
        print("---- console ----\n" + "\n".join(lines)[-4000:])
    else:
        say("ok   phone %s (%.0f s)" % (name, time.time() - started))
    return failures


def phone_checks(server_bin, site, work, gallery, address, server, say):
    """The phone's profile; returns the failures, each a line. `server` is stopped on the way
    (the offline start)."""
    failures = []
    with open(os.path.join(site, "checks", "plain-touch.html"), "w") as f:
        f.write(phone.PLAIN_PAGE)
    for name in os.listdir(os.path.join(HERE, "phone")):
        shutil.copy(os.path.join(HERE, "phone", name), os.path.join(site, "checks"))
    profile = os.path.join(work, "phone-profile")
    os.makedirs(profile)
    browser = cdp.Browser(profile, *phone.PHONE, scale=3, gesture_for_sound=True)
    base = "http://%s/" % address
    try:
        browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": phone.SOUND_PROBE})

        def first_touch(b, lines):
            # Before any gesture the page is quiet; a finger on the screen (on no button)
            # starts the sound within its gesture.
            before = b.evaluate(phone.SOUND_NOW)["state"]
            b.touch("touchStart", [(20, 20)])
            time.sleep(0.05)
            b.touch("touchEnd", [])
            time.sleep(0.5)
            after = b.evaluate(phone.SOUND_NOW)["state"]
            say("audio context before the first touch: %s, after: %s" % (before, after))
            # Made at the game's own rate: each buffer the game mixes is one of the context's,
            # placed where the context plays it.
            rate = b.evaluate("Module['SDL2'].audioContext.sampleRate")
            if rate != 44100:
                failures.append("sound: the audio context runs at %s Hz, not the game's 44100"
                                % rate)
            if before == "running" or after != "running":
                failures.append("sound: the audio context was %s before the first touch and %s "
                                "after it" % (before, after))
            # The menus' theme, once it has had a moment to start.
            loudest = 0
            for _ in range(10):
                time.sleep(0.1)
                loudest = max(loudest, b.evaluate(phone.SOUND_NOW)["level"])
            say("the menu's loudest RMS: %.4f" % loudest)
            if loudest < 0.01:
                failures.append("sound: the menu was silent after the first touch")

        def sideways(b, lines):
            b.resize(*phone.SIDEWAYS)
            time.sleep(1.0)
            b.screenshot(os.path.join(gallery, "web-phone-menu-sideways.png"))
            b.resize(*phone.PHONE)
            time.sleep(0.5)

        def offline_start():
            # Offline: the page's copy is kept (the worker is ready); the checks' own files are
            # kept beside it (a player's page has none); the server goes; the page starts again.
            # The slowed CPU's play comes after it, from the offline copy too.
            browser.send("Page.navigate", {"url": base})
            ready = browser.evaluate(
                "navigator.serviceWorker.ready.then(function(r) { return !!r.active; })", 120)
            kept = browser.evaluate(
                "caches.open('checks').then(function(c) {"
                "  return c.addAll(['checks/3-offline.script', 'checks/2-slow-phone.script',"
                "                   'checks/plain-touch.html']); })"
                ".then(function() { return true; })")
            if not (ready and kept):
                failures.append("offline: no offline copy (worker ready %s)" % ready)
            server.terminate()
            server.wait(10)
            started = time.time()
            lines = run_page(browser, base + "?script=checks/3-offline.script", gallery, {})
            missing = check_expectations(os.path.join(HERE, "phone", "3-offline.script"), lines)
            if lines[-1] != "script done" or missing:
                failures.append("offline start: " + ("missing " + missing if missing else lines[-1]))
                print("---- console ----\n" + "\n".join(lines)[-4000:])
            else:
                say("ok   phone offline start (%.0f s)" % (time.time() - started))

        for check, rate, level in (("1-first-touch.script", 1, "lvl1_1"),
                                   ("2-slow-phone.script", 4, "lvl1_2")):
            if rate == 4:
                failures.extend(phone_flows(browser, base, gallery,
                                            os.path.join(work, "server.db"), say))
                # The slowed play is judged without the offsets the calibration saved: its
                # touches are on time.
                browser.send("Page.navigate", {"url": base + "checks/plain-touch.html"})
                time.sleep(1.0)
                browser.evaluate(flows.FORGET_SETTINGS)
                offline_start()
            browser.throttle(rate)
            plain = phone.plain_touch_delay(browser, address)
            say("CPU x%d: a plain page's touches are stamped %.1f ms after the moments they carry"
                % (rate, plain))
            played = {}

            def play(b, lines, rate=rate, played=played, level=level):
                played.update(phone.play_level_by_touch(
                    b, level, 3, phone.PHONE, gallery,
                    "phone-level%s.png" % ("" if rate == 1 else "-slow"), say))

            actions = {"phone-language.png": first_touch, "phone-menu.png": sideways,
                       "phone-level-start.png": play, "phone-slow-level-start.png": play}
            started = time.time()
            lines = run_page(browser, base + "?script=checks/" + check, gallery, actions,
                             shots=False)
            problems = []
            missing = check_expectations(os.path.join(HERE, "phone", check), lines)
            if lines[-1] != "script done" or missing:
                problems.append("missing " + missing if missing else lines[-1])
            if played:
                stage = phone.stage_of(lines)
                timing = phone.judge_timing(stage, played, plain)
                if timing and rate not in TIMING_HELD_AT:
                    say("CPU x%d, not held to the bounds: %s" % (rate, timing))
                    timing = None
                for problem in (timing, phone.judge_sound(played)):
                    if problem:
                        problems.append(problem)
                if stage:
                    hits, mean = phone.timing_figures(stage, played)
                    say("CPU x%d: %d of %d touched notes hit (%.1f %%), their mean error %s ms "
                        "(a plain page's touches %.1f ms), stage %s" % (
                            rate, hits, played["taps"], 100.0 * hits / max(played["taps"], 1),
                            "none" if mean is None else "%.1f" % mean, plain,
                            {k: stage[k] for k in ("puntuacion", "porcentaje", "cuentaFallos")}))
            else:
                problems.append("the level was never played")
            if problems:
                failures.extend("%s (CPU x%d): %s" % (check, rate, p) for p in problems)
                print("---- console ----\n" + "\n".join(lines)[-4000:])
            else:
                say("ok   phone %s, CPU x%d (%.0f s)" % (check, rate, time.time() - started))
    finally:
        browser.close()
    return failures


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    server_bin, web_dir, gallery = sys.argv[1:4]
    named = sys.argv[4:]
    checks = [c for c in named if os.path.basename(os.path.dirname(os.path.abspath(c))) !=
              "phone"] if named else sorted(
        os.path.join(HERE, f) for f in os.listdir(HERE) if f.endswith(".script"))
    on_phone = not named or len(checks) < len(named)
    global cdp, phone, flows
    try:
        import cdp  # noqa: F401  (needs python3-websocket)
        import phone  # noqa: F401
        import flows  # noqa: F401
    except ImportError as e:
        skip("python3-websocket is missing (%s)" % e)
    if cdp.find_chromium() is None:
        skip("no Chromium (tools/install-deps.sh installs it)")
    if not os.path.isfile(os.path.join(web_dir, "index.html")):
        skip("no web build in %s (tools/build-web.sh builds it)" % web_dir)
    os.makedirs(gallery, exist_ok=True)

    work = tempfile.mkdtemp(prefix="gira-browser-")
    site = os.path.join(work, "site")
    shutil.copytree(web_dir, site)
    os.makedirs(os.path.join(site, "checks"))
    for check in checks:
        shutil.copy(check, os.path.join(site, "checks"))
    profile = os.path.join(work, "profile")
    os.makedirs(profile)
    server, address = start_server(server_bin, site, work)
    browser = None
    failures = 0
    try:
        browser = cdp.Browser(profile)
        db = os.path.join(work, "server.db")
        actions = {"two-lanes.png": tap_two_lanes, "keyboard.png": type_like_a_phone,
                   "registered.png": lambda b, lines: give_cash(db, "Web Player", 600)}
        # Checks of the server's side after a page's script: None when all is well.
        after = {"3-account.script": lambda: None if account_on_server(db, "Web Player") == (
            100, 3) else "the server holds %s (cash, guitars) for the account, not (100, 3)"
            % (account_on_server(db, "Web Player"),)}
        # The checks share the browser's profile, in order: what one stores, the next finds.
        for check in checks:
            name = os.path.basename(check)
            url = "http://%s/?script=checks/%s" % (address, name)
            started = time.time()
            lines = run_page(browser, url, gallery, actions)
            output = "\n".join(lines)
            missing = check_expectations(check, lines)
            ended = lines[-1] if lines else ""
            if ended == "script done" and missing is None and name in after:
                problem = after[name]()
                if problem:
                    ended = problem
            if ended != "script done" or missing is not None:
                failures += 1
                print("FAIL %s (%.0f s): %s" % (name, time.time() - started,
                                                "missing " + missing if missing else ended))
                print("---- console ----\n" + output[-6000:])
            else:
                print("ok   %s (%.0f s)" % (name, time.time() - started))
        browser.close()
        browser = None
        if on_phone:
            for failure in phone_checks(server_bin, site, work, gallery, address, server,
                                        lambda line: print(line, flush=True)):
                failures += 1
                print("FAIL " + failure)
    finally:
        if browser is not None:
            browser.close()
        if server.poll() is None:
            server.terminate()
            server.wait(10)
        if failures:
            with open(os.path.join(work, "server.log")) as f:
                print("---- server log (tail) ----\n" + f.read()[-3000:])
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
