#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the shape of the code from its #include "..." lines (src/ and sim/).

Fails when the header graph has a cycle, when the rooms (folders) include each other in a
circle, when a layer includes a layer above it, when a room of the engine or the terminal front
end includes a room above it, and when one command of the terminal front end includes another.
Usage: check_includes.py PROJECT_SOURCE_DIR
"""
import os
import re
import sys

# Layers, lowest first. A file may include its own layer and the layers of a lower rank; layers
# of the same rank never include each other.
LAYERS = [
    ("src/core/base", 0),
    ("src/core/protocol", 1),
    ("src/core/transport", 1),
    ("src/core/link", 2),
    ("src/core/app", 3),
    ("src/core/engine", 4),
    ("src/devices", 5),
    ("src/settings", 5),
    ("src/cli", 6),
    ("src/gui", 6),
    ("src/wizard-module", 7),
    ("src", 8),  # main.cpp
]
# The simulated reader speaks the protocol over its own transports; it knows no link or engine.
SIM_MAY_INCLUDE = ("src/core/base", "src/core/protocol", "src/core/transport", "sim")

# Rooms inside a layer, lowest first: each includes only itself and the rooms before it.
ROOM_ORDERS = {
    "src/core/engine": ["files", "rules", "times", "transfer", "presence", "job", "plan"],
    "src/cli": ["options", "output", "process", "multi", "views", "run", "commands", ""],
}
COMMANDS = "src/cli/commands"
# Folders that count as one room in the check for circles: the wizard's pages use the helpers
# that sit beside the wizard itself.
ONE_ROOM = {"src/gui/pages": "src/gui"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def source_files(root):
    for top in ("src", "sim"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith((".h", ".cpp", ".h.in")):
                    yield os.path.relpath(os.path.join(folder, name), root)


def resolve(root, text, files):
    for candidate in ("src/" + text, text, "src/" + text + ".in"):
        if candidate in files:
            return candidate
    return None


def layer_of(path):
    for prefix, rank in LAYERS:
        if path.startswith(prefix + "/"):
            return prefix, rank
    return None, None


def room_of(path):
    return os.path.dirname(path)


def circle_room_of(path):
    return ONE_ROOM.get(room_of(path), room_of(path))


def sub_room(path, layer):
    rest = room_of(path)[len(layer):].lstrip("/")
    return rest.split("/")[0]


def find_cycle(graph):
    """One cycle of the graph as a list of nodes, or None."""
    state = {}
    for start in sorted(graph):
        if start in state:
            continue
        stack = [(start, iter(sorted(graph[start])))]
        path = [start]
        state[start] = 1
        while stack:
            node, edges = stack[-1]
            nxt = next(edges, None)
            if nxt is None:
                state[node] = 2
                stack.pop()
                path.pop()
                continue
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                state[nxt] = 1
                stack.append((nxt, iter(sorted(graph.get(nxt, ())))))
                path.append(nxt)
    return None


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    faults = check_tree(root)
    return 1 if faults else 0


def check_tree(root):
    files = set(source_files(root))
    graph = {path: set() for path in files}
    faults = []
    for path in sorted(files):
        with open(os.path.join(root, path), encoding="utf-8") as handle:
            text = handle.read()
        for included in INCLUDE.findall(text):
            target = resolve(root, included, files)
            if target is None:
                continue
            graph[path].add(target)
            faults.extend(check_edge(path, target))
    cycle = find_cycle(graph)
    if cycle:
        faults.append("header cycle: " + " -> ".join(cycle))
    rooms = {}
    for path, targets in graph.items():
        for target in targets:
            if circle_room_of(target) != circle_room_of(path):
                rooms.setdefault(circle_room_of(path), set()).add(circle_room_of(target))
    cycle = find_cycle(rooms)
    if cycle:
        faults.append("room cycle: " + " -> ".join(cycle))
    for fault in faults:
        print(fault)
    print(f"{len(files)} files, {sum(len(t) for t in graph.values())} includes, "
          f"{len(faults)} faults")
    return faults


# Small trees, each with one fault the check must find, and one without.
SELF_TEST_TREES = [
    ("", {"src/core/base/A.h": "", "src/core/engine/job/J.h": '#include "core/base/A.h"'}),
    ("header cycle", {"src/core/base/A.h": '#include "core/base/B.h"',
                      "src/core/base/B.h": '#include "core/base/A.h"'}),
    ("room cycle", {"src/devices/a/A.h": '#include "devices/b/B.h"',
                    "src/devices/b/B.h": '#include "devices/a/C.h"', "src/devices/a/C.h": "", "src/devices/b/D.h": ""}),
    ("upward include", {"src/core/engine/job/J.h": '#include "cli/output/RunEvents.h"',
                        "src/cli/output/RunEvents.h": ""}),
    ("upward include", {"src/core/protocol/P.h": '#include "core/transport/T.h"',
                        "src/core/transport/T.h": ""}),
    ("room above", {"src/core/engine/times/T.h": '#include "core/engine/plan/P.h"',
                    "src/core/engine/plan/P.h": ""}),
    ("room above", {"src/cli/output/O.h": '#include "cli/views/V.h"', "src/cli/views/V.h": ""}),
    ("command includes another", {"src/cli/commands/List.cpp": '#include "cli/commands/Plan.h"',
                                  "src/cli/commands/Plan.h": ""}),
    ("sim above its layers", {"sim/lib/S.h": '#include "core/link/L.h"',
                              "src/core/link/L.h": ""}),
]


def self_test():
    import tempfile
    failed = 0
    for expected, tree in SELF_TEST_TREES:
        with tempfile.TemporaryDirectory() as root:
            for path, text in tree.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as handle:
                    handle.write(text + "\n")
            faults = check_tree(root)
        found = any(f.startswith(expected) for f in faults) if expected else not faults
        if not found:
            print(f"SELF-TEST FAILED: expected {expected or 'no fault'} in {sorted(tree)}")
            failed += 1
    return 1 if failed else 0


def check_edge(path, target):
    edge = f"{path} includes {target}"
    if path.startswith("sim/"):
        if not target.startswith(tuple(p + "/" for p in SIM_MAY_INCLUDE)):
            yield "sim above its layers: " + edge
        return
    layer, rank = layer_of(path)
    target_layer, target_rank = layer_of(target)
    if layer is None or target_layer is None:
        return
    if target_layer != layer and target_rank >= rank:
        yield "upward include: " + edge
        return
    order = ROOM_ORDERS.get(layer)
    if order and target_layer == layer:
        room, target_room = sub_room(path, layer), sub_room(target, layer)
        if room in order and target_room in order and order.index(target_room) > order.index(room):
            yield "room above: " + edge
    if room_of(path) == COMMANDS and room_of(target) == COMMANDS:
        if os.path.splitext(os.path.basename(path))[0] != os.path.splitext(
                os.path.basename(target))[0]:
            yield "command includes another command: " + edge


if __name__ == "__main__":
    sys.exit(main())
