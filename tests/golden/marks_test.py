#!/usr/bin/env python3
"""The destination marks of tools/cases.py are those of kelvo's driver.

  marks_test.py KELVO

For every printable ASCII character but the hyphen (the options), runs
kelvo with an argument that begins with it after a source: the driver takes
it as the destinations when kelvo does not try to open it as a source. The
arguments that cases.without_marks cuts off (kelvo-view's part of the
record) must begin with exactly those characters.
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import cases  # noqa: E402


def driver_takes(kelvo, c, work):
    arg = c + "x"
    env = dict(cases.clean_env(work), KELVO_PRINTER=os.path.join(work, "printer.out"))
    p = subprocess.run([kelvo, "--quiet", "doc.txt", arg], cwd=work, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, timeout=30)
    return ("<%s>" % arg).encode() not in p.stderr


def main(argv):
    kelvo = os.path.abspath(argv[1])
    chars = [chr(b) for b in range(33, 127) if chr(b) != "-"]
    with tempfile.TemporaryDirectory(prefix="kelvo-marks-") as work:
        with open(os.path.join(work, "doc.txt"), "w") as f:
            f.write("A line.\n")
        marks = {c for c in chars if driver_takes(kelvo, c, work)}
    cut = {c for c in chars if cases.without_marks(["doc.txt", c + "x"]) == ["doc.txt"]}
    if not marks or marks != cut:
        print("FAIL: kelvo takes %s as destination marks, tools/cases.py cuts at %s"
              % (sorted(marks), sorted(cut)))
        return 1
    print("destination marks: %s, in kelvo and tools/cases.py" % " ".join(sorted(marks)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
