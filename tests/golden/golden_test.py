#!/usr/bin/env python3
"""Self-test of tools/golden.py: writes and checks a record of a few cases run by stand-ins."""

import contextlib
import io
import os
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import cases  # noqa: E402
import golden  # noqa: E402

# The stand-in prints two lines and its arguments; "file" makes it write a
# file with an awkward name, "fail" gives exit status 3. CHANGE alters the
# second line, as a fault in the program would.
STAND_IN = r'''#!/usr/bin/env python3
import sys
sys.stdout.write("line one\nline %s\n%s\n" % (CHANGE, " ".join(sys.argv[1:])))
sys.stderr.write("messages\n")
if "file" in sys.argv:
    with open("out lst=50%\u00e9", "w") as f:
        f.write("written\n")
sys.exit(3 if "fail" in sys.argv else 0)
'''


def stand_in(folder, name, change):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(STAND_IN.replace("CHANGE", repr(change)))
    os.chmod(path, 0o755)
    return path


def case_list(names):
    args = {"fixture/a/one": ["x"], "fixture/a/two": ["file", "&out.lst"],
            "fixture/b/three": ["fail"], "corpus/four": ["y"], "corpus/five": ["z"]}
    return [cases.Case(n, lambda work: None, args[n]) for n in names]


def run(opts, names):
    cases.all_cases = lambda *a: case_list(names)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        status = golden.main(["golden.py"] + opts)
    return status, out.getvalue()


def main():
    failures = []

    def check(what, cond, out=""):
        if not cond:
            failures.append(what)
            print("FAIL " + what + ("\n" + out if out else ""))

    with tempfile.TemporaryDirectory(prefix="kelvo-golden-test-") as tmp:
        golden.RECORD = os.path.join(tmp, "record")
        good, bad = stand_in(tmp, "good", "two"), stand_in(tmp, "bad", "2")
        names = ["fixture/a/one", "fixture/a/two", "fixture/b/three", "corpus/four"]
        base = ["--jobs", "2", "--work", os.path.join(tmp, "work"), "--view",
                os.path.join(tmp, "no-such-view")]
        status, out = run(base + ["--kelvo", good, "--check", good, "--write"], names)
        check("writing succeeds and skips the missing kelvo-view", status == 0
              and "kelvo-view is not built" in out
              and not os.path.exists(os.path.join(golden.RECORD, "view.txt")), out)
        with open(os.path.join(golden.RECORD, "kelvo.txt"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        check("one line per case, sorted by name",
              [l.split("\t")[0] for l in lines] == sorted(names), "\n".join(lines))
        record = golden.read_record(os.path.join(golden.RECORD, "kelvo.txt"))
        check("a file's awkward name reads back", "file out lst=50%\u00e9" in
              record["fixture/a/two"] and record["fixture/b/three"]["status"] == "3",
              "\n".join(lines))

        status, out = run(base + ["--kelvo", good, "--check", good], names)
        check("the same programs match the record", status == 0, out)

        status, out = run(base + ["--kelvo", bad, "--check", good], names)
        check("a changed line fails with the case, the part and the first differing line",
              status == 1 and "DIFFERS kelvo fixture/a/one (x)" in out
              and "=== stdout differs" in out and "first differing line 2:" in out
              and "  expected: line two\\n" in out and "  actual:   line 2\\n" in out
              and "kelvo-check: 0 of 4 cases differ" in out
              and "building" not in out and "./dev golden" in out, out)
        check("fixtures are shown before the fuzz inputs",
              out.find("fixture/b/three") < out.find("corpus/four"), out)

        status, out = run(base + ["--kelvo", good, "--check", good, "--details", "0"],
                          ["fixture/a/one", "fixture/b/three", "corpus/four", "corpus/five"])
        check("a case that is gone and one that is new fail", status == 1
              and "GONE kelvo fixture/a/two: in the record, but there is no such case" in out
              and "NEW kelvo-check corpus/five: not in the record" in out, out)

    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("golden self-test: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
