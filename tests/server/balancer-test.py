#!/usr/bin/env python3
"""Three gira-servers on one PostgreSQL database behind HAProxy (the repository's configuration,
on free ports): players register, log in and send a mixed load through the balancer, and one
server is killed with SIGKILL in the middle of it. A request that gets no answer, or the
balancer's 502/503, is sent again with the same request id, as the game does. In the end every
player's profile holds each write exactly once (none lost, none applied twice), and the servers
left carried the rest of the load.

Usage: balancer-test.py GIRA_SERVER HAPROXY_CFG   (needs GIRA_TEST_PG and haproxy; else skips)
"""

import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

SKIP = 77
PLAYERS = 8
WRITES_PER_PLAYER = 40
KILLED = 1  # the second server


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def post(port, path, fields, timeout=20):
    body = urllib.parse.urlencode(fields).encode()
    req = urllib.request.Request(f"http://127.0.0.1:{port}/{path}", data=body)
    with urllib.request.urlopen(req, timeout=timeout) as r:
        return dict(urllib.parse.parse_qsl(r.read().decode(), keep_blank_values=True))


def until_answered(port, path, fields, counts):
    """Sends until a 200 comes back, the same fields (and request id) each time."""
    for attempt in range(200):
        try:
            return post(port, path, fields)
        except (urllib.error.URLError, OSError, ConnectionError) as e:
            with counts["lock"]:
                counts["resent"] += 1
            if attempt == 199:
                raise RuntimeError(f"{path}: never answered: {e}")
            time.sleep(0.05)
    return None


def psql(url, sql):
    subprocess.run(["psql", url, "-v", "ON_ERROR_STOP=1", "-qc", sql], check=True,
                   stdout=subprocess.DEVNULL)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    server_binary, cfg_template = argv
    pg = os.environ.get("GIRA_TEST_PG", "")
    if not pg or not shutil.which("haproxy") or not shutil.which("psql"):
        print("balancer: needs GIRA_TEST_PG, haproxy and psql; skipped")
        return SKIP
    work = tempfile.mkdtemp(prefix="gira-balancer-")
    database = f"gira_balancer_{os.getpid()}"
    admin = pg
    db_url = re.sub(r"/[^/?]*(\?|$)", f"/{database}\\1", pg.split("//", 1)[1], count=1)
    db_url = pg.split("//", 1)[0] + "//" + db_url
    psql(admin, f"CREATE DATABASE {database}")
    processes = []
    try:
        servers = []
        for i in range(3):
            log = open(os.path.join(work, f"server{i}.log"), "w")
            p = subprocess.Popen([server_binary, "--listen", "127.0.0.1:0", "--db", db_url,
                                  "--allow-unverified-scores", "--threads", "2",
                                  "--trusted-proxy", "127.0.0.1"],
                                 stdout=subprocess.PIPE, stderr=log, text=True)
            processes.append(p)
            line = p.stdout.readline()
            m = re.match(r"listening on 127\.0\.0\.1:(\d+)", line)
            if not m:
                raise RuntimeError(f"server {i} did not start: {line!r}")
            servers.append((p, int(m.group(1))))

        front = free_port()
        cfg = open(cfg_template).read()
        cfg = re.sub(r"bind :\d+", f"bind 127.0.0.1:{front}", cfg)
        for i, (_, port) in enumerate(servers):
            cfg = re.sub(rf"(server gira{i + 1} )127\.0\.0\.1:\d+", rf"\g<1>127.0.0.1:{port}", cfg)
        cfg_path = os.path.join(work, "haproxy.cfg")
        open(cfg_path, "w").write(cfg)
        haproxy = subprocess.Popen(["haproxy", "-db", "-f", cfg_path],
                                   stdout=open(os.path.join(work, "haproxy.log"), "w"),
                                   stderr=subprocess.STDOUT)
        processes.append(haproxy)
        for _ in range(100):
            try:
                urllib.request.urlopen(f"http://127.0.0.1:{front}/healthz", timeout=2).read()
                break
            except OSError:
                time.sleep(0.1)
        else:
            haproxy.kill()
            log = open(os.path.join(work, "haproxy.log")).read()
            raise RuntimeError("the balancer never answered:\n" + log)

        counts = {"lock": threading.Lock(), "resent": 0, "done": 0, "after_kill": 0}
        killed = threading.Event()
        total = PLAYERS * WRITES_PER_PLAYER
        expected = {}
        failures = []

        def player(n):
            try:
                rng = random.Random(n)
                name = f"lb{n}"
                r = until_answered(front, "registerUser_email3.php",
                                   {"username": name, "pass": "pw-" + name,
                                    "email": name + "@example.com"}, counts)
                # A registration the killed server made but never answered comes back as a taken
                # name when sent again; the login below shows the account is this player's.
                if r.get("writing") not in ("Ok", "userUsado"):
                    raise RuntimeError(f"{name}: registration {r}")
                r = until_answered(front, "validateUserDBmd5.php",
                                   {"username": name, "pass": "pw-" + name}, counts)
                if r.get("resultado") != "OK":
                    raise RuntimeError(f"{name}: login {r}")
                session = r["session"]
                score = fans = 0
                for w in range(WRITES_PER_PLAYER):
                    rid = f"{n:04d}{w:028d}"
                    kind = rng.random()
                    if kind < 0.7:
                        s, f = rng.randrange(100, 1000), rng.randrange(1, 20)
                        fields = {"score": s, "fans": f, "cash": 100, "modo": 0, "lvl": "lvl1_1"}
                        path = "saveScoreV2.php"
                        score, fans = score + s, fans + f
                    elif kind < 0.85:
                        fields, path = {"lvl": "lvl1_2"}, "saveLevelsV2.php"
                    else:
                        until_answered(front, "loadGameDB.php", {"lvl": "lvl1_1"}, counts)
                        fields, path = {"logro": 1 + w % 9}, "saveLogros.php"
                    fields.update({"username": name, "session": session, "rid": rid})
                    r = until_answered(front, path, fields, counts)
                    if r.get("writing") != "Ok":
                        raise RuntimeError(f"{name}: {path} answered {r}")
                    with counts["lock"]:
                        counts["done"] += 1
                        if killed.is_set():
                            counts["after_kill"] += 1
                expected[name] = (session, score, fans)
            except Exception as e:  # noqa: BLE001 (the test reports every player's failure)
                failures.append(f"player {n}: {e}")

        threads = [threading.Thread(target=player, args=(n,)) for n in range(PLAYERS)]
        for t in threads:
            t.start()
        while counts["done"] < total // 3 and any(t.is_alive() for t in threads):
            time.sleep(0.01)
        servers[KILLED][0].send_signal(signal.SIGKILL)
        killed.set()
        print(f"balancer: server {KILLED + 1} killed after {counts['done']} of {total} writes")
        for t in threads:
            t.join()
        if failures:
            for f in failures:
                print("balancer: " + f)
            return 1

        bad = 0
        for name, (session, score, fans) in sorted(expected.items()):
            r = until_answered(front, "getUserData.php", {"username": name, "session": session},
                               counts)
            got = (int(r.get("score", -1)), int(r.get("fans", -1)))
            if got != (score, fans):
                print(f"balancer: {name} holds score {got[0]}, fans {got[1]}; "
                      f"its answered writes make {score}, {fans}")
                bad += 1
        print(f"balancer: {counts['done']} writes answered, {counts['after_kill']} after the kill, "
              f"{counts['resent']} sent again")
        if counts["after_kill"] == 0:
            print("balancer: nothing was answered after the kill")
            bad += 1
        for i, (p, _) in enumerate(servers):
            if i != KILLED and p.poll() is not None:
                print(f"balancer: server {i + 1} stopped")
                bad += 1
        if bad:
            return 1
        print("balancer: passed")
        return 0
    finally:
        for p in processes:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
        try:
            psql(admin, f"DROP DATABASE IF EXISTS {database} WITH (FORCE)")
        except subprocess.CalledProcessError:
            pass
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
