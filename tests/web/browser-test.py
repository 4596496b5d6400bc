#!/usr/bin/env python3
"""The web game in a real browser: starts gira-server --web on loopback and a headless Chromium,
loads the page with each check's script in its address (?script=PATH), and checks the console's
lines against the script's `#expect` lines, in order (as the headless scenarios do). Screenshots
named by the scripts' `shot` commands go to the gallery folder.

Usage: browser-test.py GIRA_SERVER WEB_DIR GALLERY_DIR [CHECK.script...]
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


def run_page(browser, url, gallery, actions):
    """Loads `url` and collects console lines until the script's end line; returns them."""
    browser.send("Page.navigate", {"url": url})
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


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    server_bin, web_dir, gallery = sys.argv[1:4]
    checks = sys.argv[4:] or sorted(
        os.path.join(HERE, f) for f in os.listdir(HERE) if f.endswith(".script"))
    global cdp
    try:
        import cdp  # noqa: F401  (needs python3-websocket)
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
            missing = None
            at = 0
            for expect in expectations(check):
                found = output.find(expect, at)
                if found < 0:
                    missing = expect
                    break
                at = found + len(expect)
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
    finally:
        if browser is not None:
            browser.close()
        server.terminate()
        server.wait(10)
        if failures:
            with open(os.path.join(work, "server.log")) as f:
                print("---- server log (tail) ----\n" + f.read()[-3000:])
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
