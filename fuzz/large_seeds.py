#!/usr/bin/env python3
"""Writes seed inputs of up to 1 MB for the long-input fuzz run.

  fuzz/large_seeds.py <folder>

Each seed has the three option bytes of the fuzz target and a document that
only a long input can hold: the benchmark documents, a run of carriage
returns far longer than the push-back buffer, and a long document that
diverts onto itself.
"""

import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAX = 1 << 20


def bench_doc(kind):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "doc.txt")
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen.py"), kind, "1", path],
                       check=True)
        with open(path, "rb") as f:
            return f.read()


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    plain = bench_doc("plain")
    seeds = {
        "plain": b"\x00\x00\x02" + plain,
        "rich": b"\x00\x00\x03" + bench_doc("rich"),
        "returns": b"\x00\x00\x00" + b"Text.\n" + b"\r" * 300000 + b"\x8d" * 3000 + b"x\n",
        "self-diversion": b"\x00\x00\x02.DI doc.txt\ndiverted\n.ED\n" + plain,
    }
    for name, data in seeds.items():
        with open(os.path.join(argv[1], name), "wb") as f:
            f.write(data[:MAX])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
