#!/usr/bin/env python3
"""The web game's start in headless Chromium: the page's download size (gzip, as gira-server
sends it) and the time from navigation to the first frame and to the language screen, cold (the
browser's cache emptied first) and warm (the files kept, revalidated by their ETags). The page
reports its milestones on the console ("[gira] first frame at N ms", navigation = 0).

Usage: /usr/bin/python3 bench/web-load.py GIRA_SERVER WEB_DIR [RUNS]"""

import gzip
import importlib.machinery
import os
import shutil
import statistics
import sys
import tempfile
import time
import types

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402

# The browser test's file name has a dash, so it is loaded by path rather than imported.
_loader = importlib.machinery.SourceFileLoader(
    "browser_test", os.path.join(ROOT, "tests", "web", "browser-test.py"))
browser_test = types.ModuleType(_loader.name)
browser_test.__file__ = _loader.path
_loader.exec_module(browser_test)


def sizes(web_dir):
    rows = []
    for name in ("index.html", "gira.js", "gira.wasm", "gira.data", "songs/menu.ogg",
                 "songs/lvl1_1.ogg"):
        with open(os.path.join(web_dir, name), "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, 6)) if not name.endswith(".ogg") else len(data)
        rows.append((name, len(data), packed))
    return rows


def milestones(browser, url, timeout=60):
    browser.send("Page.navigate", {"url": url})
    found = {}
    deadline = time.time() + timeout
    while time.time() < deadline and len(found) < 2:
        event = browser.next_event(1.0)
        text = cdp.console_text(event) if event else None
        if not text or not text.startswith("[gira] ") or not text.endswith(" ms"):
            continue
        for key in ("first frame", "language screen"):
            if text.startswith("[gira] %s at " % key):
                found[key] = int(text.split(" at ")[1].split()[0])
    return found


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    server_bin, web_dir = sys.argv[1:3]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    total_raw = total_gz = 0
    print("| file | bytes | sent (gzip) |\n|---|---|---|")
    for name, raw, packed in sizes(web_dir):
        print("| %s | %d | %d |" % (name, raw, packed))
        if not name.startswith("songs/lvl"):
            total_raw += raw
            total_gz += packed
    print("| page to the menus (all but the level song) | %d | %d |" % (total_raw, total_gz))

    work = tempfile.mkdtemp(prefix="gira-web-bench-")
    profile = os.path.join(work, "profile")
    os.makedirs(profile)
    server, address = browser_test.start_server(server_bin, web_dir, work)
    browser = None
    try:
        browser = cdp.Browser(profile)
        browser.send("Network.enable")
        url = "http://%s/" % address
        results = {"cold": [], "warm": []}
        for _ in range(runs):
            for kind in ("cold", "warm"):
                if kind == "cold":
                    browser.send("Network.clearBrowserCache")
                results[kind].append(milestones(browser, url))
                browser.send("Page.navigate", {"url": "about:blank"})
        print("\n| start (median of %d) | first frame | language screen |\n|---|---|---|" % runs)
        for kind, rows in results.items():
            first = [r["first frame"] for r in rows if "first frame" in r]
            lang = [r["language screen"] for r in rows if "language screen" in r]
            print("| %s | %s ms | %s ms |" % (kind, statistics.median(first) if first else "-",
                                              statistics.median(lang) if lang else "-"))
    finally:
        if browser is not None:
            browser.close()
        server.terminate()
        server.wait(10)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
