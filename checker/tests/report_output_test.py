#!/usr/bin/env python3
"""kelvo-check's report on a standard output that is slow, not ready or full.

  report_output_test.py <kelvo-check binary> <shim library>

A report of some hundred kilobytes (several pipe buffers full) reaches a non-blocking pipe read slowly and a
descriptor that answers EAGAIN and takes few bytes in full; a write error
(a full device) is told on standard error with exit status 2, for a clean
document and for one with findings.
"""

import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "shim"))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import cases  # noqa: E402
from shim_test import check, failures, run, shim_env, slow_nonblocking_pipe  # noqa: E402


def main(argv):
    checker, shim = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    with tempfile.TemporaryDirectory(prefix="kelvo-check-out-") as work:
        with open(os.path.join(work, "doc.txt"), "w") as f:
            for i in range(3000):
                f.write("Line %d: a ^Qpair that no .PC defines, a ~i no .TR defines and %s.\n"
                        % (i, "a-word-wider-than-the-line" * 3))
        with open(os.path.join(work, "clean.txt"), "w") as f:
            f.write("Nothing to find here.\n")
        want = run(checker, ["doc.txt"], work)
        check(want.returncode == 1 and len(want.stdout) > 300000,
              "the report: status %d, %d bytes" % (want.returncode, len(want.stdout)))
        got = slow_nonblocking_pipe(checker, work)
        check(got == want.stdout, "non-blocking pipe read slowly: %d of %d bytes"
              % (len(got), len(want.stdout)))
        got = run(checker, ["doc.txt"], work, shim_env(shim, {"KELVO_SHIM_EAGAIN": "5"}))
        check(got.returncode == 1 and got.stdout == want.stdout,
              "EAGAIN and short writes: status %d, %d of %d bytes"
              % (got.returncode, len(got.stdout), len(want.stdout)))
        for doc in ("clean.txt", "doc.txt"):
            with open("/dev/full", "wb") as full:
                p = subprocess.run([checker, doc], cwd=work, env=cases.clean_env(work),
                                   stdin=subprocess.DEVNULL, stdout=full,
                                   stderr=subprocess.PIPE, timeout=60)
            check(p.returncode == 2 and p.stderr ==
                  b"kelvo-check: cannot write standard output: No space left on device\n",
                  "%s to a full device: status %d, %r" % (doc, p.returncode, p.stderr))
    print("report output: %s" % ("%d failed" % len(failures) if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
