#!/usr/bin/env python3
"""Writes the seed corpus of kelvo-check's fuzz target from the checker's fixtures.

  checker/fuzz/seeds.py [OUT]     (default: checker/fuzz/corpus)

Each case of tests/e2e/checker with files gives one input: two zero bytes
(no options, default sizes), then each file of its in/ folder as byte 30,
its name, a line feed and its text, the file named first on its cmd line
first.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CASES = os.path.join(ROOT, "tests", "e2e", "checker")


def seed(case):
    folder = os.path.join(CASES, case, "in")
    if not os.path.isdir(folder):
        return None
    with open(os.path.join(CASES, case, "cmd"), encoding="utf-8") as f:
        args = f.read().split("\n")
    names = sorted(os.listdir(folder), key=lambda n: (n not in args, args.index(n) if n in args else 0, n))
    data = bytearray(b"\0\0")
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            data += b"\x1e" + name.encode() + b"\n" + f.read()
    return bytes(data)


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(HERE, "corpus")
    os.makedirs(out, exist_ok=True)
    for case in sorted(os.listdir(CASES)):
        data = seed(case)
        if data is not None:
            with open(os.path.join(out, case), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
