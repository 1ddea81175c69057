"""The cases that tools/compare.py and tools/golden.py run, and the runner that runs one.

  fixture/<topic>/<case>   every end-to-end case folder of tests/e2e, set up
                           as its runner sets it up (the expected results of
                           the folder are not looked at)
  corpus/<name>            every fuzz input of fuzz/corpus and of each further
                           folder, run as fuzz/replay.py runs it (tools/fuzz_input.py)
  example/<doc>/<options>  each document of examples/ with several option sets
                           (the files git tracks there)
  bench/<kind>-<MB>/<dest> the benchmark documents (bench/gen.py) to a file and
                           to the console, at each size asked for

A case runs in a fresh temporary folder with a clean environment (PATH, HOME
set to that folder, LANG=C, the sanitizer settings); its result is what the
program wrote to standard output and standard error, its exit status and the
bytes of every file it created or changed there.
"""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

import byte_diff
import case_folder
import fuzz_input

ROOT = case_folder.ROOT

# Seconds that one run of a case may take; a build with sanitizers, several
# times slower, is given more through CASES_TIMEOUT.
TIMEOUT = int(os.environ.get("CASES_TIMEOUT", "120"))
LARGE = 1 << 20
EXAMPLE_OPTIONS = (
    [],
    ["-G"],
    ["-M", "-I", "-R", "-D"],
    ["-O2"],
    ["-O2-3", "&out.lst"],
    ["+&out.lst"],
    ["-F", "-O-1"],
)
# The first characters of kelvo's destinations (the driver's
# is_destination_mark; tests/golden/marks_test.py holds the two together).
MARKS = ("+", ")", "&")


class Case:
    """One case: how to set up its folder and which arguments to give."""

    def __init__(self, name, setup, args, env=None, stdin=b""):
        self.name, self.setup, self.args = name, setup, args
        self.env, self.stdin = env, stdin


class Result:
    """What one run gave: the bytes of both streams and of every file it wrote."""

    def __init__(self, stdout, stderr, status, files):
        self.stdout, self.stderr, self.status, self.files = stdout, stderr, status, files

    def parts(self):
        """(label, bytes) of the streams and the files written, in a fixed order."""
        parts = [("stdout", self.stdout), ("stderr", self.stderr)]
        return parts + [("file " + p, self.files[p]) for p in sorted(self.files)]


def clean_env(work, extra=None):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "LANG": "C"}
    for name in case_folder.PASS_THROUGH:
        if name in os.environ:
            env[name] = os.environ[name]
    env.update(extra or {})
    return env


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


class Large(bytes):
    """Stands in for a result larger than the runner keeps: a line with its size
    and SHA-256, and that digest."""

    def __new__(cls, path):
        digest = file_digest(path)
        self = super().__new__(cls, b"<%d bytes, sha256 %s>" % (os.path.getsize(path),
                                                                 digest.encode()))
        self.digest = digest
        return self


def kept(path, keep):
    """The bytes of a file up to keep bytes, else a Large that stands for them."""
    return read_file(path) if os.path.getsize(path) <= keep else Large(path)


def digests(root):
    return {rel: file_digest(path) for rel, path in case_folder.regular_files(root)}


def run_one(argv, case, keep=LARGE):
    """Runs argv (the program and its arguments) as the case runs, in a fresh
    folder; a result larger than keep bytes is kept as a Large."""
    with tempfile.TemporaryDirectory(prefix="kelvo-case-") as work:
        case.setup(work)
        before = digests(work)
        outs = [os.path.join(work, "..", os.path.basename(work) + e) for e in (".out", ".err")]
        try:
            with open(outs[0], "wb") as out, open(outs[1], "wb") as err:
                try:
                    status = subprocess.run(argv, cwd=work, input=case.stdin, stdout=out,
                                            stderr=err, timeout=TIMEOUT,
                                            env=case.env(work) if case.env else clean_env(work)
                                            ).returncode
                except subprocess.TimeoutExpired:
                    status = "time-out"
            stdout, stderr = (kept(path, keep) for path in outs)
        finally:
            for path in outs:
                os.remove(path)
        files = {rel: kept(path, keep) for rel, path in case_folder.regular_files(work)
                 if before.get(rel) != file_digest(path)}
        return Result(stdout, stderr, status, files)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


# ---- showing a difference ------------------------------------------------------

def show_diff(label, expected, actual):
    """Prints the difference of two results, with the first differing line;
    large ones are cut to a window around it first."""
    if max(len(expected), len(actual)) <= LARGE:
        byte_diff.show_diff(label, expected, actual)
        return
    start = byte_diff.first_difference(expected, actual)
    for _ in range(3):
        start = max(0, expected.rfind(b"\n", 0, start))
    start = start + 1 if start else 0
    line, _ = byte_diff.describe_offset(expected, start)
    print("=== %s: %d bytes expected, %d got; shown from line %d"
          % (label, len(expected), len(actual), line))
    byte_diff.show_diff(label, expected[start:start + 65536], actual[start:start + 65536])


# ---- the cases -----------------------------------------------------------------

def fixture_cases():
    base = os.path.join(ROOT, "tests", "e2e")
    return [fixture_case(folder, os.path.relpath(folder, base))
            for folder in case_folder.case_folders(base)]


def fixture_case(folder, rel):
    def setup(work):
        case_folder.prepare_case(folder, work)

    stdin = case_folder.input_bytes(os.path.join(folder, "stdin"))
    return Case("fixture/" + rel, setup, case_folder.read_args(folder),
                env=lambda work: case_folder.read_env(folder, work), stdin=stdin)


def corpus_cases(folders):
    cases, seen = [], set()
    for folder in folders:
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            data = read_file(path) if os.path.isfile(path) else b""
            key = sha256(data)
            if len(data) < 3 or key in seen:
                continue
            seen.add(key)
            cases.append(corpus_case(name, data))
    return cases


def corpus_case(name, data):
    doc = fuzz_input.document(data)

    def setup(work):
        with open(os.path.join(work, "doc.txt"), "wb") as f:
            f.write(doc)

    return Case("corpus/" + name, setup, fuzz_input.arguments(data[0], data[1], data[2]))


def example_files(folder):
    """The files of the examples folder that git tracks (all of them outside a
    checkout), so that what a run in place left there changes no case."""
    p = subprocess.run(["git", "-C", folder, "ls-files", "-z", "--", "."],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    names = p.stdout.decode().split("\0") if p.returncode == 0 else os.listdir(folder)
    return sorted(n for n in names if n and "/" not in n and
                  os.path.isfile(os.path.join(folder, n)))


def example_cases():
    folder = os.path.join(ROOT, "examples")
    names = example_files(folder)
    docs = [n for n in names if n.endswith(".txt")]

    def setup(work):
        for n in names:
            shutil.copyfile(os.path.join(folder, n), os.path.join(work, n))

    return [Case("example/%s/%s" % (doc, " ".join(opts) or "plain"), setup, opts + [doc])
            for doc in docs for opts in EXAMPLE_OPTIONS]


def bench_cases(sizes, store):
    """The benchmark documents of each size, written into store once."""
    os.makedirs(store, exist_ok=True)
    cases = []
    for mb in sizes:
        for kind in ("plain", "rich"):
            doc = os.path.join(store, "%s-%d.txt" % (kind, mb))
            if not os.path.exists(doc):
                subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen.py"),
                                kind, str(mb), doc + ".part"], check=True)
                os.replace(doc + ".part", doc)
            setup = (lambda d: lambda work: os.symlink(d, os.path.join(work, "doc.txt")))(doc)
            for dest, marks in (("file", ["&out.lst"]), ("console", [])):
                cases.append(Case("bench/%s-%d/%s" % (kind, mb, dest), setup, ["doc.txt"] + marks))
    return cases


def all_cases(corpora, sizes, store):
    """Every case, in the order of the list above: the fixtures, the fuzz inputs
    of fuzz/corpus and of the folders corpora, the examples, the benchmark."""
    folders = [os.path.join(ROOT, "fuzz", "corpus")] + list(corpora)
    return fixture_cases() + corpus_cases(folders) + example_cases() + bench_cases(sizes, store)


def without_marks(args):
    """The arguments before the first one that begins with a destination mark."""
    for i, a in enumerate(args):
        if a.startswith(MARKS):
            return args[:i]
    return args
