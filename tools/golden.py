#!/usr/bin/env python3
"""The record of what kelvo, kelvo-check and kelvo-view give on every case.

  tools/golden.py --kelvo K --check C [--view V] [--write] [--jobs N]
                  [--work DIR] [--details N]

Runs each program over the cases of tools/cases.py (those a clean clone has:
the fixtures, fuzz/corpus, the examples, the 2 MB benchmark documents):
kelvo with the case's arguments, kelvo-check with the same arguments, and
kelvo-view with --to text and the arguments before the destination marks.
The record holds one line per case, sorted by case name, in one file per
program (tests/golden/kelvo.txt, check.txt, view.txt):

  <case> TAB status=<exit status> stdout=<hash> stderr=<hash> file:<path>=<hash> ...

where a hash is the first 16 hex digits of the SHA-256 of the bytes ("-" for
none), and the files are those the run created or changed, by path.

Without --write, compares every run with the record and prints each case
that differs, which part of it, and (for the first --details cases) the
first differing line; the expected bytes come from the store in --work,
which every run that matches the record fills, or else from a build of the
commit that last wrote the record. With --write, writes the record anew.
Without --view, or when that file does not exist (no cairo), kelvo-view's
part is left out with a message. Exit status 0 when every run matches the
record (or it was written), 1 when some differ, 2 for bad usage.
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import urllib.parse
import zlib

import build_commit
import cases

RECORD = os.path.join(cases.ROOT, "tests", "golden")
HASH_DIGITS = 16
KEEP = 4 << 20
PATH_SAFE = "/!$&'()*+,;:@~-._"
HINT = ("If the change is meant, run ./dev golden and say in the commit message "
        "which mend or feature changes these cases.")


class Program:
    """One of the programs the record holds: its record file and its arguments."""

    def __init__(self, name, record, binary, own=(), marks=True):
        self.name, self.record, self.binary = name, record, binary
        self.own, self.marks = list(own), marks

    def argv(self, case):
        args = case.args if self.marks else cases.without_marks(case.args)
        return [self.binary] + self.own + args


def short_hash(data):
    if not data:
        return "-"
    return (data.digest if isinstance(data, cases.Large) else cases.sha256(data))[:HASH_DIGITS]


def entry(result):
    """The record's fields of one run (label -> value) and its bytes by hash."""
    fields, blobs = {"status": str(result.status)}, {}
    for label, data in result.parts():
        fields[label] = short_hash(data)
        blobs[fields[label]] = data
    return fields, blobs


def format_fields(fields):
    out = []
    for label, value in fields.items():
        if label.startswith("file "):
            label = "file:" + urllib.parse.quote(label[5:], safe=PATH_SAFE)
        out.append("%s=%s" % (label, value))
    return " ".join(out)


def parse_fields(text):
    fields = {}
    for item in text.split(" "):
        label, value = item.rsplit("=", 1)
        if label.startswith("file:"):
            label = "file " + urllib.parse.unquote(label[5:])
        fields[label] = value
    return fields


def read_record(path):
    """Case name -> fields of a record file (empty when there is none)."""
    record = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                name, text = line.rstrip("\n").split("\t", 1)
                record[name] = parse_fields(text)
    return record


def write_record(path, runs):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        for name in sorted(runs):
            f.write("%s\t%s\n" % (name, format_fields(runs[name])))


# ---- the store of expected bytes ------------------------------------------------

def store_blobs(store, blobs):
    os.makedirs(store, exist_ok=True)
    for key, data in blobs.items():
        path = os.path.join(store, key)
        if key != "-" and not os.path.exists(path):
            with open(path + ".part", "wb") as f:
                f.write(zlib.compress(data, 1))
            os.replace(path + ".part", path)


def stored(store, key):
    if key == "-":
        return b""
    path = os.path.join(store, key)
    return zlib.decompress(cases.read_file(path)) if os.path.exists(path) else None


# ---- running ---------------------------------------------------------------------

def run_all(programs, todo, jobs):
    """(program, case) -> (fields, blobs) of every run, the benchmark runs first."""
    pairs = [(p, c) for c in todo for p in programs]
    pairs.sort(key=lambda pc: not pc[1].name.startswith("bench/"))

    def one(pc):
        return pc, entry(cases.run_one(pc[0].argv(pc[1]), pc[1], KEEP))

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        return dict(pool.map(one, pairs))


def write_all(programs, todo, runs, store):
    for p in programs:
        path = os.path.join(RECORD, p.record)
        old, fields = read_record(path), {c.name: runs[(p, c)][0] for c in todo}
        write_record(path, fields)
        for name in sorted(n for n, f in fields.items() if f["status"] == "time-out"):
            print("golden: %s timed out on %s; its line says so" % (p.name, name))
        changed = sum(1 for n in set(old) | set(fields) if old.get(n) != fields.get(n))
        print("golden: wrote tests/golden/%s (%d cases, %d lines changed)"
              % (p.record, len(fields), changed))
    for fields, blobs in runs.values():
        store_blobs(store, blobs)


# ---- comparing -------------------------------------------------------------------

def differing_parts(want, got):
    """Labels whose values differ, the exit status first."""
    labels = ["status"] + sorted((set(want) | set(got)) - {"status"},
                                 key=lambda l: (l.startswith("file "), l))
    return [l for l in labels if want.get(l, "-") != got.get(l, "-")]


def find_differences(programs, todo, runs, store, skipped=()):
    """(program, case name, labels) of every run that differs from the record;
    the bytes of every run that matches go into the store. A skipped case of
    the record is not missed."""
    found = []
    for p in programs:
        record = read_record(os.path.join(RECORD, p.record))
        names = set()
        for c in todo:
            names.add(c.name)
            fields, blobs = runs[(p, c)]
            want = record.get(c.name)
            labels = None if want is None else differing_parts(want, fields)
            if labels == []:
                store_blobs(store, blobs)
            else:
                found.append((p, c.name, labels))
        found += [(p, n, "gone") for n in sorted(set(record) - names - set(skipped))]
    return sorted(found, key=lambda f: (shown_first(f[1]), f[1], f[0].name))


def shown_first(name):
    """Fixtures first, the small hand-made cases, then the rest."""
    order = ("fixture/", "example/", "bench/", "corpus/")
    return next(i for i, kind in enumerate(order + ("",)) if name.startswith(kind))


def part_name(label):
    return "exit status" if label == "status" else label


def show_summary_line(p, name, labels):
    if labels is None:
        print("NEW %s %s: not in the record" % (p.name, name))
    elif labels == "gone":
        print("GONE %s %s: in the record, but there is no such case" % (p.name, name))
    else:
        print("DIFFERS %s %s: %s" % (p.name, name, ", ".join(part_name(l) for l in labels)))


def show_details(p, case, labels, want, got, expected_bytes):
    print("DIFFERS %s %s (%s)" % (p.name, case.name, " ".join(p.argv(case)[1:]) or "no arguments"))
    for label in labels:
        if label == "status":
            print("=== exit status: expected %s, got %s" % (want["status"], got[0]["status"]))
            continue
        expected = expected_bytes(want.get(label, "-"))
        actual = got[1].get(got[0].get(label, "-"), b"")
        if expected is None:
            print("=== %s differs: hash %s in the record, %s now (the expected bytes are not "
                  "at hand)" % (label, want.get(label, "-"), got[0].get(label, "-")))
        else:
            cases.show_diff(label, expected, actual)


# ---- the expected bytes from a build of the record's commit ---------------------

def git(*args):
    p = subprocess.run(["git", "-C", cases.ROOT] + list(args), stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL)
    return p.stdout.decode().strip() if p.returncode == 0 else ""


def reference_programs(programs, jobs):
    """The programs as built from the commit that last wrote the record."""
    files = [os.path.relpath(os.path.join(RECORD, p.record), cases.ROOT) for p in programs]
    sha = git("log", "-1", "--format=%H", "--", *files)
    if not sha:
        print("golden: no commit holds the record; the expected bytes are not at hand")
        return []
    print("golden: building %s, the commit that last wrote the record, for the expected "
          "bytes (kept in build-compare/)" % sha[:12])
    sys.stdout.flush()
    base = os.path.dirname(programs[0].binary)
    rel = [os.path.relpath(p.binary, base) for p in programs]
    build = build_commit.build(sha, [os.path.basename(r) for r in rel], jobs)
    if build is None:
        print("golden: the build of %s failed; the expected bytes are not at hand" % sha[:12])
        return []
    return [Program(p.name, p.record, os.path.join(build, r), p.own, p.marks)
            for p, r in zip(programs, rel)]


def fetch_expected(programs, shown, by_name, store, jobs):
    """Fills the store with the reference's bytes of the cases shown when some
    of their expected bytes are not in it yet."""
    records = {p.name: read_record(os.path.join(RECORD, p.record)) for p in programs}
    missing = [(p, n) for p, n, labels in shown
               if any(stored(store, records[p.name][n].get(l, "-")) is None
                      for l in labels if l != "status")]
    if not missing:
        return records
    refs = {r.name: r for r in reference_programs(programs, jobs)}
    for p, n in missing:
        if p.name in refs:
            store_blobs(store, entry(cases.run_one(refs[p.name].argv(by_name[n]),
                                                   by_name[n], KEEP))[1])
    return records


# ---- the command -----------------------------------------------------------------

def chosen_programs(opts):
    programs = [Program("kelvo", "kelvo.txt", os.path.abspath(opts.kelvo)),
                Program("kelvo-check", "check.txt", os.path.abspath(opts.check))]
    if opts.view and os.path.exists(opts.view):
        programs.append(Program("kelvo-view", "view.txt", os.path.abspath(opts.view),
                                ["--to", "text"], False))
    else:
        print("golden: kelvo-view is not built (no cairo); its record, tests/golden/view.txt, "
              "is %s" % ("left as it is" if opts.write else "not checked"))
    return programs


def report(programs, todo, runs, found, opts):
    by_name = {c.name: c for c in todo}
    store = os.path.join(opts.work, "store")
    shown = [f for f in found if isinstance(f[2], list)][:opts.details]
    records = fetch_expected(programs, shown, by_name, store, opts.jobs)
    for p, name, labels in shown:
        c = by_name[name]
        show_details(p, c, labels, records[p.name][name], runs[(p, c)],
                     lambda key: stored(store, key))
    rest = [f for f in found if f not in shown]
    if rest and shown:
        print("... and %d more:" % len(rest))
    for p, name, labels in rest:
        show_summary_line(p, name, labels)
    for p in programs:
        n = sum(1 for f in found if f[0] is p)
        print("golden: %s: %d of %d cases differ from tests/golden/%s"
              % (p.name, n, len(todo), p.record))
    print(HINT)


def main(argv):
    ap = argparse.ArgumentParser(description="Checks or writes the record of every case.")
    ap.add_argument("--kelvo", required=True)
    ap.add_argument("--check", required=True)
    ap.add_argument("--view", default="")
    ap.add_argument("--write", action="store_true", help="write the record anew")
    ap.add_argument("--jobs", type=int, default=int(os.environ.get("JOBS") or os.cpu_count() or 2))
    ap.add_argument("--work", default=os.path.join(cases.ROOT, "build", "golden"),
                    help="where the benchmark documents and the store of expected bytes are kept")
    ap.add_argument("--details", type=int, default=10,
                    help="how many differing cases to show with their first differing line")
    ap.add_argument("--skip", action="append", default=[],
                    help="a case not to run (a build that cannot run it), by its name")
    opts = ap.parse_args(argv[1:])
    programs = chosen_programs(opts)
    todo = [c for c in cases.all_cases([], [2], os.path.join(opts.work, "bench"))
            if c.name not in opts.skip]
    if opts.write and opts.skip:
        ap.error("--skip and --write: the record holds every case")
    runs = run_all(programs, todo, opts.jobs)
    if opts.write:
        write_all(programs, todo, runs, os.path.join(opts.work, "store"))
        return 0
    found = find_differences(programs, todo, runs, os.path.join(opts.work, "store"), opts.skip)
    if found:
        report(programs, todo, runs, found, opts)
        return 1
    print("golden: %d cases, %d runs, every one as the record has it"
          % (len(todo), len(runs)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
