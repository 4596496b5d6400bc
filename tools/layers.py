#!/usr/bin/env python3
"""Holds the rooms' edges: every #include "..." of src/ and server/ must stay inside its own
room or reach a room the build lets it use (its declared dependencies and theirs), every declared
dependency must be used, and neither the rooms nor the headers may include each other in a cycle.
A library's headers (<SDL.h>, <sqlite3.h>, ...; in quotes or angle brackets) may appear only in
the rooms that stand at the edge to that library (LIBRARIES below): the game's rooms know none.

The rooms and their dependencies come from the build (rooms.txt, written by CMake from the
gira_room() calls), so the libraries and this check cannot drift apart. The table may also hold
rules of the build's (gira_room_rule()): `require ROOM: rooms` (ROOM includes each of them
itself) and `forbid ROOM: rooms` (neither ROOM nor any room under ROOM/ may reach them, by an
include or through the rooms it uses).

Usage: layers.py ROOMS_FILE [ROOT]        (ROOT: the source tree, by default this script's ../)
       layers.py --graph ROOMS_FILE [ROOT] (prints the include edges between rooms)
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ANGLE_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)
SOURCE_SUFFIXES = (".h", ".cpp")

# Each outside library: what its headers are called, and the rooms that may include them. The
# game reaches libraries through platform interfaces, so only the platform's implementations and
# app/ (which wires them) know one; the server's libraries stay in the server room that wraps them.
LIBRARIES = [
    ("SDL2", re.compile(r"^(SDL2/|SDL[._])"),
     {"app", "platform/sdl", "platform/audio", "platform/web"}),
    ("FreeType", re.compile(r"^(ft2build\.h|freetype2?/)"), {"platform/sdl", "platform/web"}),
    ("FluidSynth", re.compile(r"^fluidsynth"), {"platform/audio"}),
    ("curl", re.compile(r"^curl/"), {"platform/curl"}),
    ("SQLite", re.compile(r"^sqlite3"), {"platform/sqlite", "server/store"}),
    ("emscripten", re.compile(r"^emscripten"), {"app", "platform/web"}),
    ("stb", re.compile(r"^stb/"), {"platform/web"}),
    ("libpq", re.compile(r"^(libpq-fe\.h|postgresql/|pqxx/)"), {"server/store"}),
    ("libsodium", re.compile(r"^sodium"), {"server/auth"}),
    ("OpenSSL", re.compile(r"^openssl/"), {"server/http", "server/auth"}),
    ("Boost", re.compile(r"^boost/"), {"server/http", "server"}),
    ("zlib", re.compile(r"^zlib\.h"), {"server/http"}),
    ("nlohmann-json", re.compile(r"^nlohmann/"), {"platform", "server/store"}),
]


def library_of(target):
    for name, pattern, allowed in LIBRARIES:
        if pattern.search(target):
            return name, allowed
    return None, None


RULE_KINDS = ("require", "forbid")


def read_table(path):
    """rooms.txt: one line per room, `room: dep dep ...` (room = folder under the tree), and the
    rules, `require room: rooms` and `forbid room: rooms`."""
    rooms = {}
    rules = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if ":" not in line:
                raise SystemExit(f"{path}:{number}: expected 'room: deps...'")
            head, deps = line.split(":", 1)
            words = head.split()
            if len(words) == 2 and words[0] in RULE_KINDS:
                rules.append((words[0], words[1], deps.split()))
            elif len(words) == 1:
                rooms[words[0]] = deps.split()
            else:
                raise SystemExit(f"{path}:{number}: expected 'room: deps...' or "
                                 "'require|forbid room: rooms'")
    for room, deps in rooms.items():
        for dep in deps:
            if dep not in rooms:
                raise SystemExit(f"{path}: room {room} uses {dep}, which is no room")
    for kind, room, others in rules:
        if not any(r == room or r.startswith(room + "/") for r in rooms):
            raise SystemExit(f"{path}: {kind} {room} names {room}, which holds no room")
        for name in others:
            if name not in rooms:
                raise SystemExit(f"{path}: {kind} {room} names {name}, which is no room")
    return rooms, rules


def room_of(rel, rooms):
    """The room of a file: the deepest room folder holding it (src/ is implied for game rooms)."""
    folder = os.path.dirname(rel)
    candidates = [folder[len("src/"):] if folder.startswith("src/") else folder]
    for cand in candidates:
        while cand:
            if cand in rooms:
                return cand
            cand = os.path.dirname(cand)
    return None


def sources(root):
    for top in ("src", "server"):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def resolve(root, rel, target):
    """The file an include names: beside the includer, under server/ for server code, or src/."""
    bases = [os.path.dirname(rel)]
    if rel.startswith("server/"):
        bases.append("server")
    bases.append("src")
    for base in bases:
        path = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(os.path.join(root, path)):
            return path
    return None


def closure(rooms):
    reach = {}

    def visit(room, trail):
        if room in reach:
            return reach[room]
        if room in trail:
            return set()
        out = set()
        for dep in rooms[room]:
            out.add(dep)
            out |= visit(dep, trail | {room})
        reach[room] = out
        return out

    for room in rooms:
        visit(room, frozenset())
    return reach


def find_cycle(graph):
    """One cycle of a directed graph as a list of nodes (first == last), or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check_rules(rules, rooms, reach, room_edges):
    errors = []
    for kind, room, others in rules:
        if kind == "require":
            if room not in rooms:
                errors.append(f"require {room}: {room} is no room")
                continue
            for other in others:
                if other not in room_edges[room]:
                    errors.append(f"room {room}: must include room {other} itself, and does not")
            continue
        held = [r for r in sorted(rooms) if r == room or r.startswith(room + "/")]
        for r in held:
            for other in others:
                if other in room_edges[r]:
                    errors.append(f"room {r}: includes room {other}, which the rule 'forbid {room}: "
                                  f"{other}' keeps out")
                elif other in reach[r]:
                    errors.append(f"room {r}: reaches room {other} through the rooms it uses, "
                                  f"which the rule 'forbid {room}: {other}' keeps out")
    return errors


def check(rooms, root, rules=()):
    errors = []
    reach = closure(rooms)
    room_edges = {room: set() for room in rooms}
    file_edges = {}
    for rel in sources(root):
        room = room_of(rel, rooms)
        if room is None:
            errors.append(f"{rel}: in no room (add its folder to the build's rooms)")
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        outside = ANGLE_INCLUDE.findall(text)
        for target in INCLUDE.findall(text):
            path = resolve(root, rel, target)
            if path is None:
                outside.append(target)  # a library's, generated, or the system's
                continue
            file_edges.setdefault(rel, set()).add(path)
            other = room_of(path, rooms)
            if other is None or other == room:
                continue
            room_edges[room].add(other)
            if other not in reach[room]:
                errors.append(f'{rel}: includes "{target}" of room {other}, '
                              f"which room {room} may not use")
        for target in outside:
            library, allowed = library_of(target)
            if library is not None and room not in allowed:
                errors.append(f"{rel}: includes <{target}> of {library}, which only "
                              f"{', '.join(sorted(allowed))} may include")
    for room, deps in rooms.items():
        for dep in deps:
            if dep not in room_edges[room]:
                errors.append(f"room {room}: declares {dep} but includes nothing of it")
    errors += check_rules(rules, rooms, reach, room_edges)
    cycle = find_cycle({room: set(deps) for room, deps in rooms.items()})
    if cycle:
        errors.append("rooms declared in a cycle: " + " -> ".join(cycle))
    cycle = find_cycle(room_edges)
    if cycle:
        errors.append("rooms include each other in a cycle: " + " -> ".join(cycle))
    cycle = find_cycle(file_edges)
    if cycle:
        errors.append("headers include each other in a cycle: " + " -> ".join(cycle))
    return errors, room_edges


def main(argv):
    graph = "--graph" in argv
    args = [a for a in argv if a != "--graph"]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    root = args[1] if len(args) > 1 else os.path.join(os.path.dirname(__file__), "..")
    rooms, rules = read_table(args[0])
    errors, edges = check(rooms, root, rules)
    if graph:
        for room in sorted(edges):
            print(f"{room}: {' '.join(sorted(edges[room]))}")
    for e in errors:
        print("layers: " + e, file=sys.stderr)
    if errors:
        return 1
    print(f"layers: {len(rooms)} rooms, every include edge allowed, {len(rules)} rules held, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
