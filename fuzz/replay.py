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


def range_option(b):
    n, m = (b >> 2) & 7, ((b >> 2) & 7) + ((b >> 5) & 7)
    kind = b & 3
    if kind == 0:
        return []
    if kind == 1:
        return ["-O%d" % n]
    if kind == 2:
        return ["-o%d-%d" % (n, m)]
    return ["-O-%d" % m] if b & 4 else ["-O%d-" % m]


def arguments(b0, b1, b2):
    a = []
    if b0 & 1: a.append("-M")
    if b0 & 2: a.append("-S")
    a += range_option(b1)
    if b2 & 8: a.append("-")
    a.append("doc.txt")
    if b2 & 16: a.append("missing.txt")
    if b0 & 64: a.append("-f")
    if b2 & 4: a.append("DOC.TXT")
    for bit, opt in ((4, "-I"), (8, "-R"), (16, "-D"), (32, "-G"), (128, "-K")):
        if b0 & bit: a.append(opt)
    marks = [None, "+", "&out.lst", "+&out.lst"][b2 & 3]
    if marks: a.append(marks)
    return a


# The encoding and charset that the top three bits of byte 2 choose. Only
# the replay passes them: a comparison of two builds (tools/compare.py) takes
# the arguments alone, at the defaults.
ENCODINGS = [[], ["--encoding=utf-8"], ["--encoding=cp437"],
             ["--encoding=utf-8", "--charset=cp437"], ["--charset=iso-8859-1"],
             ["--encoding=iso-8859-15", "--charset=utf-8"],
             ["--encoding=utf-8", "--charset=windows-1252"],
             ["--encoding=cp850", "--charset=cp437"]]


def encoding_arguments(b2):
    return ENCODINGS[b2 >> 5]


def document(data):
    """The document of a fuzz input: bytes 3 on, each byte that reads as a slash
    made an underscore."""
    return bytes(0x5F if (c & 0x7F) == 0x2F else c for c in data[3:])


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
