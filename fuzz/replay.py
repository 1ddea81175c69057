#!/usr/bin/env python3
"""Runs a fuzz input through the kelvo program, as the fuzz target runs it.

  fuzz/replay.py <kelvo binary> <input file> [--timeout S] [--show]

Writes the document (bytes 3 on, with every byte that reads as a slash made
an underscore) to doc.txt in a fresh temporary folder, runs kelvo there with
the arguments that bytes 0 to 2 choose (the top three bits of byte 2: the
encoding and the charset) and standard input at its end, and
prints the command line, the exit status, the time taken and (with --show)
the output and the messages.
"""

import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from fuzz_input import arguments, document, encoding_arguments  # noqa: E402


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    kelvo, data = os.path.abspath(argv[1]), open(argv[2], "rb").read()
    timeout = float(argv[argv.index("--timeout") + 1]) if "--timeout" in argv else 30
    if len(data) < 3:
        print("input shorter than 3 bytes: the target skips it")
        return 0
    doc = document(data)
    args = encoding_arguments(data[2]) + arguments(data[0], data[1], data[2])
    with tempfile.TemporaryDirectory(prefix="kelvo-replay-") as work:
        open(os.path.join(work, "doc.txt"), "wb").write(doc)
        print("kelvo " + " ".join("'%s'" % a for a in args))
        start = time.perf_counter()
        try:
            p = subprocess.run([kelvo] + args, cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired as e:
            print("still running after %g s (stdout %d bytes, stderr %d bytes so far)"
                  % (timeout, len(e.stdout or b""), len(e.stderr or b"")))
            return 1
        took = time.perf_counter() - start
        print("status %d after %.2f s; stdout %d bytes, stderr %d bytes"
              % (p.returncode, took, len(p.stdout), len(p.stderr)))
        if "--show" in argv:
            sys.stdout.flush()
            sys.stdout.buffer.write(p.stdout[-3000:] + b"\n--- messages:\n" + p.stderr[-3000:])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
