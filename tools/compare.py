#!/usr/bin/env python3
"""Differential run: an earlier build of kelvo against the working tree's.

  tools/compare.py OLD_KELVO NEW_KELVO [--corpus DIR]... [--bench MB[,MB...]]
                   [--jobs N] [--list]

Runs both programs over the same cases and compares, for each case, what
kelvo wrote to standard output, standard error, the files it created or
changed, and its exit status:

  fixture/<topic>/<case>   every end-to-end case folder of tests/e2e, set up
                           as its runner sets it up (the expected results of
                           the folder are not looked at)
  corpus/<name>            every fuzz input of fuzz/corpus and of each
                           --corpus folder, run as fuzz/replay.py runs it
  example/<doc>/<options>  each document of examples/ with several option sets
  bench/<kind>-<MB>/<dest> the benchmark documents (bench/gen.py) to a file and
                           to the console, at 2 MB and at each --bench size

Prints how many cases it compared and the first difference of each case that
differs; exit status 0 when none differ, 1 when some do, 2 for bad usage.
"""

import argparse
import concurrent.futures
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "fuzz"))
import run_case  # noqa: E402
import replay  # noqa: E402

TIMEOUT = 120
EXAMPLE_OPTIONS = (
    [],
    ["-G"],
    ["-M", "-I", "-R", "-D"],
    ["-O2"],
    ["-O2-3", "&out.lst"],
    ["+&out.lst"],
    ["-F", "-O-1"],
)


class Case:
    """One case: how to set up its folder and which arguments to give."""

    def __init__(self, name, setup, args, env=None, stdin=b""):
        self.name, self.setup, self.args = name, setup, args
        self.env, self.stdin = env, stdin


class Result:
    def __init__(self, stdout, stderr, status, files):
        self.stdout, self.stderr, self.status, self.files = stdout, stderr, status, files


def clean_env(work, extra=None):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "LANG": "C"}
    env.update(extra or {})
    return env


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def snapshot(root):
    """Relative path -> path of every regular file under root."""
    return dict(run_case.regular_files(root))


def run_one(binary, case):
    """Runs binary on case in a fresh folder; file contents are kept for small files."""
    with tempfile.TemporaryDirectory(prefix="kelvo-compare-") as work:
        case.setup(work)
        before = {p: digest(f) for p, f in snapshot(work).items()}
        out_path = os.path.join(work, "..", os.path.basename(work) + ".stdout")
        with open(out_path, "wb") as out:
            try:
                p = subprocess.run([binary] + case.args, cwd=work,
                                   env=case.env(work) if case.env else clean_env(work),
                                   input=case.stdin, stdout=out, stderr=subprocess.PIPE,
                                   timeout=TIMEOUT)
                stderr, status = p.stderr, p.returncode
            except subprocess.TimeoutExpired as e:
                stderr, status = e.stderr or b"", "time-out"
        files = {}
        for rel, path in snapshot(work).items():
            if before.get(rel) != digest(path):
                files[rel] = small_or_digest(path)
        stdout = small_or_digest(out_path)
        os.remove(out_path)
        return Result(stdout, stderr, status, files)


def small_or_digest(path):
    """The bytes of a file up to 1 MB, else a digest that stands for them."""
    if os.path.getsize(path) <= (1 << 20):
        with open(path, "rb") as f:
            return f.read()
    return ("<%d bytes, sha256 %s>" % (os.path.getsize(path), digest(path))).encode()


def differences(old, new):
    """(label, old bytes, new bytes) for every part of the results that differs."""
    diffs = []
    for label in ("stdout", "stderr"):
        a, b = getattr(old, label), getattr(new, label)
        if a != b:
            diffs.append((label, a, b))
    if old.status != new.status:
        diffs.append(("exit status", str(old.status).encode(), str(new.status).encode()))
    for path in sorted(set(old.files) | set(new.files)):
        a, b = old.files.get(path), new.files.get(path)
        if a != b:
            diffs.append(("file " + path, a or b"<not written>", b or b"<not written>"))
    return diffs


# ---- the cases -----------------------------------------------------------------

def fixture_cases():
    base = os.path.join(ROOT, "tests", "e2e")
    cases = []
    for folder, dirs, names in sorted(os.walk(base)):
        dirs.sort()
        if "cmd" not in names:
            continue
        cases.append(fixture_case(folder, os.path.relpath(folder, base)))
    return cases


def fixture_case(folder, rel):
    def setup(work):
        run_case.prepare_case(folder, work)

    stdin = run_case.input_bytes(os.path.join(folder, "stdin"))
    return Case("fixture/" + rel, setup, run_case.read_args(folder),
                env=lambda work: run_case.read_env(folder, work), stdin=stdin)


def corpus_cases(folders):
    cases, seen = [], set()
    for folder in folders:
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            data = open(path, "rb").read() if os.path.isfile(path) else b""
            key = hashlib.sha256(data).hexdigest()
            if len(data) < 3 or key in seen:
                continue
            seen.add(key)
            cases.append(corpus_case(name, data))
    return cases


def corpus_case(name, data):
    doc = replay.document(data)

    def setup(work):
        with open(os.path.join(work, "doc.txt"), "wb") as f:
            f.write(doc)

    return Case("corpus/" + name, setup, replay.arguments(data[0], data[1], data[2]))


def example_cases():
    folder = os.path.join(ROOT, "examples")
    docs = sorted(n for n in os.listdir(folder) if n.endswith(".txt"))

    def setup(work):
        run_case.copy_tree_into(folder, work)

    return [Case("example/%s/%s" % (doc, " ".join(opts) or "plain"), setup, opts + [doc])
            for doc in docs for opts in EXAMPLE_OPTIONS]


def bench_cases(sizes, store):
    cases = []
    for mb in sizes:
        for kind in ("plain", "rich"):
            doc = os.path.join(store, "%s-%d.txt" % (kind, mb))
            if not os.path.exists(doc):
                subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen.py"),
                                kind, str(mb), doc], check=True)
            setup = (lambda d: lambda work: os.symlink(d, os.path.join(work, "doc.txt")))(doc)
            for dest, marks in (("file", ["&out.lst"]), ("console", [])):
                cases.append(Case("bench/%s-%d/%s" % (kind, mb, dest), setup, ["doc.txt"] + marks))
    return cases


# ---- running and reporting -------------------------------------------------------

def compare_case(old_bin, new_bin, case):
    return case, differences(run_one(old_bin, case), run_one(new_bin, case))


def show(case, diffs):
    print("DIFFERS %s (kelvo %s); expected: the earlier build, actual: the new one"
          % (case.name, " ".join(case.args)))
    for label, a, b in diffs:
        run_case.show_diff(label, a, b)


def main(argv):
    ap = argparse.ArgumentParser(description="Compares two kelvo builds case by case.")
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--corpus", action="append", default=[], help="another folder of fuzz inputs")
    ap.add_argument("--bench", default="", help="more benchmark sizes in MB, e.g. 20,100")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--list", action="store_true", help="list the cases and stop")
    opts = ap.parse_args(argv[1:])
    sizes = [2] + [int(x) for x in opts.bench.split(",") if x.strip()]
    store = os.path.join(ROOT, "build-compare", "bench")
    os.makedirs(store, exist_ok=True)
    corpora = [os.path.join(ROOT, "fuzz", "corpus")] + opts.corpus
    cases = fixture_cases() + corpus_cases(corpora) + example_cases() + bench_cases(sizes, store)
    if opts.list:
        for c in cases:
            print(c.name)
        return 0
    old_bin, new_bin = os.path.abspath(opts.old), os.path.abspath(opts.new)
    differing = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        for case, diffs in pool.map(lambda c: compare_case(old_bin, new_bin, c), cases):
            if diffs:
                differing += 1
                show(case, diffs)
    print("compare: %d cases compared, %d differ" % (len(cases), differing))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
