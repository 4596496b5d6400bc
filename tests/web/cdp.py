"""A small client of Chromium's DevTools protocol for the browser tests: starts a headless
Chromium on loopback with a fresh profile, opens one page, sends commands and collects the
page's console lines."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websocket


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """`scale`: the device pixel ratio; `gesture_for_sound`: the browser's own rule that a page's
    sound waits for the player's first gesture (else sound may start at once)."""

    def __init__(self, profile_dir, width=480, height=800, scale=1, gesture_for_sound=False):
        self.profile = profile_dir
        args = [find_chromium(), "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-quic", "--enable-unsafe-swiftshader",
                "--mute-audio",
                "--user-data-dir=" + profile_dir, "--remote-debugging-address=127.0.0.1",
                "--remote-debugging-port=0", "about:blank"]
        if not gesture_for_sound:
            args.insert(-1, "--autoplay-policy=no-user-gesture-required")
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.log = open(os.path.join(profile_dir, "chromium.log"), "w+")
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=self.log)
        port = self._port()
        page = None
        deadline = time.time() + 30
        while page is None and time.time() < deadline:
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port) as r:
                pages = [t for t in json.load(r) if t.get("type") == "page"]
            page = pages[0] if pages else None
            if page is None:
                time.sleep(0.1)
        if page is None:
            raise RuntimeError("Chromium opened no page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=5,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.send("Runtime.enable")
        self.send("Page.enable")
        self.scale = scale
        self.resize(width, height)
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def resize(self, width, height):
        """The page's viewport in CSS pixels (a phone turned: the two swapped)."""
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": self.scale,
                   "mobile": True,
                   "screenOrientation": {"type": "portraitPrimary" if height >= width
                                         else "landscapePrimary",
                                         "angle": 0 if height >= width else 90}})

    def throttle(self, rate):
        """The page's CPU slowed `rate` times (1: full speed)."""
        self.send("Emulation.setCPUThrottlingRate", {"rate": rate})

    def _port(self):
        # Chromium writes "DevTools listening on ws://127.0.0.1:PORT/..." to its error output.
        deadline = time.time() + 60
        while time.time() < deadline:
            self.log.flush()
            with open(self.log.name) as f:
                m = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", f.read())
            if m:
                return int(m.group(1))
            if self.proc.poll() is not None:
                break
            time.sleep(0.1)
        raise RuntimeError("Chromium did not start its DevTools endpoint")

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()

    def _receive(self, timeout):
        self.ws.settimeout(timeout)
        try:
            message = json.loads(self.ws.recv())
        except websocket.WebSocketTimeoutException:
            return None
        return message

    def send(self, method, params=None, timeout=60):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params or {}}))
        deadline = time.time() + timeout
        while time.time() < deadline:
            message = self._receive(max(0.05, deadline - time.time()))
            if message is None:
                continue
            if message.get("id") == mine:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)
        raise RuntimeError("%s: no answer" % method)

    def send_nowait(self, method, params=None):
        """Sends a command without waiting for its answer (which is then dropped): the caller's
        timing is not held up by a busy page."""
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}))

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression in the page (promises awaited)."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression[:60], result["exceptionDetails"]))
        return result.get("result", {}).get("value")

    def next_event(self, timeout):
        """The next event the page sent (queued first), or None after `timeout` seconds."""
        if self.events:
            return self.events.pop(0)
        message = self._receive(timeout)
        while message is not None and "method" not in message:
            message = self._receive(timeout)
        return message

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        import base64
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def touch(self, kind, points):
        self.send("Input.dispatchTouchEvent",
                  {"type": kind, "touchPoints": [{"x": x, "y": y, "id": i}
                                                 for i, (x, y) in enumerate(points)]})


def console_text(event):
    """The text of a console line, or None for other events."""
    if event.get("method") != "Runtime.consoleAPICalled":
        return None
    parts = []
    for arg in event["params"].get("args", []):
        parts.append(str(arg.get("value", arg.get("description", ""))))
    return " ".join(parts)
