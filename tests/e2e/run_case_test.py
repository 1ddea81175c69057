#!/usr/bin/env python3
"""Self-test of run_case.py: runs it on small cases against a stand-in binary."""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "run_case.py")
sys.path.insert(0, HERE)
from run_case import SIGN_ON  # noqa: E402
with open(os.path.join(HERE, "prologues", "no-margins"), "rb") as _f:
    NO_MARGINS = _f.read()

# The stand-in prints its arguments, its standard input and one setting,
# and writes a file with control bytes when asked.
FAKE = r'''#!/usr/bin/env python3
import os, sys
if "signon" in sys.argv:
    sys.stderr.buffer.write(SIGN_ON)
    sys.stderr.flush()
data = sys.stdin.buffer.read()
sys.stdout.buffer.write(("|".join(sys.argv[1:]) + "\n").encode() + data)
sys.stderr.write("X=%s HOME=%s\n" % (os.environ.get("X"), os.environ.get("HOME") == os.getcwd()))
if "write" in sys.argv:
    with open("out.lst", "wb") as f:
        f.write(b"ab\r\n\x1b\x07\x1a")
if "touch" in sys.argv:
    with open(sys.argv[-1], "ab") as f:
        f.write(b"more\n")
sys.exit(int(os.environ.get("STATUS", "0")))
'''


def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def runner(fake, case, *extra):
    p = subprocess.run([sys.executable, RUNNER, fake, case] + list(extra),
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return p.returncode, p.stdout.decode()


def make_case(root, name, files):
    case = os.path.join(root, name)
    for rel, data in files.items():
        put(os.path.join(case, rel), data)
    return case


def main():
    failures = []
    checks = []

    def check(what, cond, out=""):
        checks.append(what)
        if not cond:
            failures.append(what)
            print("FAILED: %s\n%s" % (what, out))

    with tempfile.TemporaryDirectory() as root:
        fake = os.path.join(root, "fake")
        put(fake, FAKE.replace("SIGN_ON", repr(SIGN_ON)).encode())
        os.chmod(fake, 0o755)

        good = make_case(root, "good", {
            "cmd": b"a b\nwrite\n", "stdin": b"typed\n", "env": b"X=1\n",
            "expect/stdout": b"a b|write\ntyped\n", "expect/stderr": b"X=1 HOME=True\n",
            "expect/files/out.lst": b"ab\r\n\x1b\x07\x1a"})
        rc, out = runner(fake, good)
        check("a matching case passes", rc == 0, out)

        # Each entry: name, a change to the good case, a text the report must show.
        broken = [
            ("stdout", {"expect/stdout": b"a b|write\ntypeD\n"},
             "first difference at byte offset 14"),
            ("status", {"env": b"X=1\nSTATUS=3\n"}, "expected 0, got 3"),
            ("file bytes", {"expect/files/out.lst": b"ab\n\x1b\x07\x1a"}, "actual:   ab\\r\\n"),
            ("missing file", {"cmd": b"a b\n", "expect/stdout": b"a b\ntyped\n"},
             "did not create it"),
            ("extra file", {"expect/files/out.lst": None}, "created or changed by the run"),
        ]
        for name, change, shown in broken:
            files = {"cmd": b"a b\nwrite\n", "stdin": b"typed\n", "env": b"X=1\n",
                     "expect/stdout": b"a b|write\ntyped\n",
                     "expect/stderr": b"X=1 HOME=True\n",
                     "expect/files/out.lst": b"ab\r\n\x1b\x07\x1a"}
            files.update(change)
            files = {k: v for k, v in files.items() if v is not None}
            rc, out = runner(fake, make_case(root, "bad-" + name.replace(" ", "-"), files))
            check("a wrong %s fails" % name, rc == 1 and shown in out, out)

        # A file from in/ that the run changes must be expected; files_from copies
        # a repository file into the working folder.
        changed = make_case(root, "changed", {"cmd": b"touch\ndoc.txt\n", "in/doc.txt": b"x\n"})
        rc, out = runner(fake, changed)
        check("a changed input file must be expected", rc == 1 and "doc.txt" in out, out)
        rc, out = runner(fake, changed, "--update")
        rc2, out2 = runner(fake, changed)
        check("--update then passes", rc == 0 and rc2 == 0, out + out2)
        check("--update wrote the file", open(os.path.join(changed, "expect/files/doc.txt"),
                                             "rb").read() == b"x\nmore\n")
        check("--update leaves no empty status", not os.path.exists(
            os.path.join(changed, "expect/status")))

        from_repo = make_case(root, "from", {"cmd": b"touch\nrun_case.py\n",
                                             "files_from": b"tests/e2e/run_case.py\n"})
        rc, out = runner(fake, from_repo)
        check("files_from copies under the last name", "run_case.py" in out and rc == 1, out)

        # The sign-on mark and a named prologue stand for their bytes, in stdin and in
        # in/ alike; the full text, the old way, still matches.
        marked = {"cmd": b"signon\ntouch\ndoc.txt\n",
                  "stdin": b"@prologue no-margins\ntyped\n",
                  "in/doc.txt": b"@prologue no-margins\nbody\n",
                  "expect/stdout": b"signon|touch|doc.txt\n" + NO_MARGINS + b"typed\n",
                  "expect/stderr": b"@sign-on\nX=None HOME=True\n",
                  "expect/files/doc.txt": NO_MARGINS + b"body\nmore\n"}
        rc, out = runner(fake, make_case(root, "marked", marked))
        check("the sign-on mark and prologues stand for their bytes", rc == 0, out)
        full = dict(marked, **{"expect/stderr": SIGN_ON + b"X=None HOME=True\n"})
        rc, out = runner(fake, make_case(root, "full", full))
        check("the full sign-on still matches", rc == 0, out)
        wrong = dict(marked, **{"expect/stderr": b"@sign-on\nX=1 HOME=True\n"})
        rc, out = runner(fake, make_case(root, "wrong-after-mark", wrong))
        check("text after the mark is still compared", rc == 1 and "line 4" in out, out)
        unknown = dict(marked, **{"in/doc.txt": b"@prologue ../run_case.py\nbody\n"})
        rc, out = runner(fake, make_case(root, "unknown", unknown))
        check("an unknown prologue is a bad case", rc == 1 and "no prologue named" in out, out)
        fresh = make_case(root, "fresh", {"cmd": b"signon\n"})
        runner(fake, fresh, "--update")
        check("--update writes the sign-on mark", open(os.path.join(
            fresh, "expect/stderr"), "rb").read() == b"@sign-on\nX=None HOME=True\n")

    print("run_case self-test: %d passed, %d failed" % (len(checks) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
