#!/usr/bin/env python3
"""Holds README's "Adding a screen" and "Adding a level" paragraphs to the tree: every file they
name is there (KEY: each level's key), the file named first for a screen holds every screen's id
and no other source file makes a ScreenId from text, the level's record file holds every level's
record, the count's header the count, and no other source file holds a level record or the count.

Usage: readme-layout.py SOURCE_DIR GIRA_BINARY
"""

import os
import re
import subprocess
import sys

failures = []


def fail(message):
    failures.append(message)


def paragraph(readme, heading):
    start = readme.find(heading)
    if start < 0:
        fail(f"README has no paragraph starting {heading}")
        return ""
    end = readme.find("\n\n", start)
    return readme[start:end if end >= 0 else len(readme)]


def named_files(text):
    # Backticked paths, as the paragraph names them (a backtick pair may break across lines).
    return [p for p in re.findall(r"`([^`\s]+)`", text) if "/" in p]


def listing(gira, flag):
    out = subprocess.run([gira, flag], check=True, capture_output=True, text=True).stdout
    return [line.split("\t") for line in out.splitlines() if line and not line.startswith("#")]


def sources(root, skip):
    for top in ("src", "server"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                path = os.path.join(folder, name)
                if name.endswith((".h", ".cpp")) and os.path.relpath(path, root) not in skip:
                    with open(path, encoding="utf-8") as f:
                        yield os.path.relpath(path, root), f.read()


def main():
    root, gira = sys.argv[1], sys.argv[2]
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    keys = [row[1] for row in listing(gira, "--list-levels")]
    levels = {row[1] for row in listing(gira, "--list-levels")}
    screens = [row[1] for row in listing(gira, "--list-screens") if row[1] not in levels]
    if not keys or not screens:
        fail("the game lists no levels or no screens")

    screen_files = named_files(paragraph(readme, "**Adding a screen**"))
    level_files = named_files(paragraph(readme, "**Adding a level**"))
    for path in screen_files + level_files:
        for one in ([path.replace("KEY", k) for k in keys] if "KEY" in path else [path]):
            if not os.path.isfile(os.path.join(root, one)):
                fail(f"README names {one}, which is not there")
    if failures:
        return

    # A screen: its id's constant in the order's file, and only there.
    order_file = screen_files[0]
    with open(os.path.join(root, order_file), encoding="utf-8") as f:
        order = f.read()
    for screen_id in screens:
        if not re.search(r'[{(]\s*"' + re.escape(screen_id) + r'"\s*[})]', order):
            fail(f'{order_file} does not hold the id of screen "{screen_id}"')
    made_from_text = re.compile(r'ScreenId(\s+\w+)?\s*[({=]\s*"')
    for path, text in sources(root, {order_file}):
        if made_from_text.search(text):
            fail(f"{path} makes a ScreenId from text: screen ids belong in {order_file}")

    # A level: its record in the record file, the count in its header, and neither elsewhere.
    records = [p for p in level_files if p.endswith(".cpp")]
    counts = [p for p in level_files if p.endswith(".h")]
    charts = [p for p in level_files if "KEY" in p]
    if len(records) != 1 or len(counts) != 1 or len(charts) != 1:
        fail("the level paragraph names one record file, one header and one chart file each")
        return
    with open(os.path.join(root, records[0]), encoding="utf-8") as f:
        record_text = f.read()
    for key in keys:
        if f'.key = "{key}"' not in record_text:
            fail(f"{records[0]} holds no record of level {key}")
    with open(os.path.join(root, counts[0]), encoding="utf-8") as f:
        if not re.search(rf"constexpr int kLevelCount = {len(keys)};", f.read()):
            fail(f"{counts[0]} does not give the count of the {len(keys)} levels")
    for path, text in sources(root, {records[0], counts[0]}):
        if re.search(r'\.key = "', text) or re.search(r"constexpr int kLevelCount\b", text):
            fail(f"{path} holds a level record or the level count too")
    chart_folder = os.path.dirname(charts[0])
    for name in sorted(os.listdir(os.path.join(root, chart_folder))):
        if name.endswith(".chart") and name[: -len(".chart")] not in levels:
            fail(f"{chart_folder}/{name} is the chart of no level")


main()
for message in failures:
    print("readme-layout:", message)
sys.exit(1 if failures else 0)
