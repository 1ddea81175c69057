#!/usr/bin/env python3
"""Differential run: an earlier build of kelvo against the working tree's.

  tools/compare.py OLD_KELVO NEW_KELVO [--corpus DIR]... [--bench MB[,MB...]]
                   [--jobs N] [--list]

Runs both programs over the cases of tools/cases.py (the fixtures, the fuzz
inputs of fuzz/corpus and of each --corpus folder, the examples, the benchmark
documents at 2 MB and at each --bench size) and compares, for each case, what
kelvo wrote to standard output, standard error, the files it created or
changed, and its exit status.

Prints how many cases it compared and the first difference of each case that
differs; exit status 0 when none differ, 1 when some do, 2 for bad usage.
"""

import argparse
import concurrent.futures
import os
import sys

import cases


def run_one(binary, case):
    """Runs the kelvo binary on case (see cases.run_one)."""
    return cases.run_one([binary] + case.args, case)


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


def compare_case(old_bin, new_bin, case):
    return case, differences(run_one(old_bin, case), run_one(new_bin, case))


def show(case, diffs):
    print("DIFFERS %s (kelvo %s); expected: the earlier build, actual: the new one"
          % (case.name, " ".join(case.args)))
    for label, a, b in diffs:
        cases.show_diff(label, a, b)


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
    store = os.path.join(cases.ROOT, "build-compare", "bench")
    todo = cases.all_cases(opts.corpus, sizes, store)
    if opts.list:
        for c in todo:
            print(c.name)
        return 0
    old_bin, new_bin = os.path.abspath(opts.old), os.path.abspath(opts.new)
    differing = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        for case, diffs in pool.map(lambda c: compare_case(old_bin, new_bin, c), todo):
            if diffs:
                differing += 1
                show(case, diffs)
    print("compare: %d cases compared, %d differ" % (len(todo), differing))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
