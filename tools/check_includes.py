#!/usr/bin/env python3
"""Fails when a core folder includes a folder it must not (see ARCHITECTURE.md).

The core folders stand in layers, ground to roof; a folder may include its
own headers and those of the folders below it. Five headers of base/ include
nothing but the version and are open to every folder, platform/ too:
limits.h, wrap.h, messages.h, letter_case.h and version.h (written by CMake from
base/version.h.in). The headers of a folder's own state (device/line_state.h,
format/line_state.h) are for that folder alone.
The one place where a lower area calls a higher one is input/seam.h, which
input/ declares and definitions/ and format/ fill in.
The shared libraries around the core (sandbox/, common/) may include any core header
but the private ones, and no core folder may include them.

    tools/check_includes.py [ROOT]     check; exit status 1 on a wrong include
    tools/check_includes.py --pairs    also list the folder pairs that include
                                       each other (none when the check passes)
"""
import os
import re
import sys

# Ground to roof: each folder may include the folders listed before it.
LAYERS = ["platform", "base", "text", "input", "definitions", "translate", "device",
          "format", "commands", "driver"]
# Libraries around the core that more than one program links: checked too.
AROUND = ["sandbox", "common"]
# Headers that include nothing and that every folder may include.
OPEN_HEADERS = {"base/limits.h", "base/wrap.h", "base/messages.h", "base/letter_case.h",
                "base/version.h"}
# Headers of a folder's own state, for that folder alone (and its tests).
PRIVATE_HEADERS = {"device/line_state.h", "format/line_state.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"')


def includes(root):
    """Yields (file, line number, including folder, included header)."""
    for folder in LAYERS + AROUND:
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(path, name), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m:
                        yield f"{folder}/{name}", number, folder, f"{m.group(1)}/{m.group(2)}"


def allowed(folder, header):
    target = header.split("/")[0]
    if header in PRIVATE_HEADERS:
        return target == folder
    if folder in AROUND:
        return True
    if target in AROUND:
        return False
    if header in OPEN_HEADERS or target == folder or target not in LAYERS:
        return True
    return LAYERS.index(target) < LAYERS.index(folder)


def mutual_pairs(root):
    edges = set()
    for _, _, folder, header in includes(root):
        target = header.split("/")[0]
        if target != folder and target in LAYERS and header not in OPEN_HEADERS:
            edges.add((folder, target))
    return sorted((a, b) for a, b in edges if (b, a) in edges and a < b)


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    wrong = [(f, n, h) for f, n, folder, h in includes(root) if not allowed(folder, h)]
    for f, n, h in wrong:
        if h in PRIVATE_HEADERS:
            why = "another folder's own state"
        elif h.split("/")[0] in AROUND:
            why = "a library around the core"
        else:
            why = "a header above its folder"
        print(f"{f}:{n}: includes {h}, {why}")
    if "--pairs" in argv:
        pairs = mutual_pairs(root)
        print(f"folder pairs that include each other: {len(pairs)}")
        for a, b in pairs:
            print(f"  {a} <-> {b}")
    if wrong:
        print(f"include check: {len(wrong)} wrong include(s); the layers are {' < '.join(LAYERS)}")
        return 1
    print("include check: every folder includes only itself and the folders below it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
