#!/usr/bin/env python3
"""The goals of the speed work as one table of ratios, every case timed in the same rounds.

  bench/ratios.py [--quick] [--kelvo PATH] [--checker PATH] [--view PATH]
                  [--baseline PATH] [--rounds N] [--mb 20] [--view-mb 2]

Every case runs once a round, round robin as in bench/run (the starting
case moves from round to round); the clock is the CPU time of the run
(user and system, from wait4), which a busy machine disturbs less than the
wall time. Each ratio is taken from the medians:

  kelvo / fmt -w 70        fmt's time over kelvo's, plain and rich document
  2-byte, 3-byte, accented kelvo --encoding=utf-8 on the greek, quotes and
                           accented documents over the same on their ASCII
                           twins (bench/gen.py)
  kelvo-check / kelvo      plain and rich document
  kelvo-view --to pdf      over kelvo, on the plain document of --view-mb MB
  defaults / baseline      kelvo plain and rich over the --baseline build;
                           with valgrind, also the instructions of both on
                           1 MB (cachegrind, no cache model)

A program that the build lacks (kelvo-view without cairo, kelvo-check) is
left out with a note. --quick runs every case once on 1 MB and only checks
that each succeeds.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

import run_module

bench = run_module.load_run()
ROOT = bench.ROOT
DEFAULT_ROUNDS = 9

# (row, limit, at most?): the goals; a "times fmt" row is at least its limit.
GOALS = {
    "plain": 3.0, "rich": 2.0,
    "greek": 1.5, "quotes": 1.3, "accented": 1.1,
    "check": 1.5, "view": 30.0, "baseline": 1.01,
}


class Timed:
    """One command, its CPU seconds of every round."""

    def __init__(self, name, argv, out, ok=(0,)):
        self.name, self.argv, self.out, self.ok = name, argv, out, ok
        self.seconds = []

    def median(self):
        return statistics.median(self.seconds)


def cpu_seconds(t, cwd):
    """Runs t once with its output file removed before and after; user and system seconds."""
    bench.remove(t.out)
    with open(os.devnull, "wb") as null:
        p = subprocess.Popen(t.argv, cwd=cwd, stdout=null, stderr=null, stdin=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode not in t.ok:
        raise RuntimeError("%s ended with status %d" % (" ".join(t.argv), p.returncode))
    bench.remove(t.out)
    return usage.ru_utime + usage.ru_stime


def cases(a, work, mb, view_mb):
    made = {}

    def add(name, argv, ok=(0,)):
        out = os.path.join(work, "ratio-out-%d" % len(made))
        made[name] = Timed(name, [x.replace(bench.OUT, out) for x in argv], out, ok)

    doc = {k: bench.document(work, k, mb)
           for k in ("plain", "rich", "greek", "quotes", "quotes-ascii", "accented")}
    for kind in ("plain", "rich"):
        add("kelvo " + kind, [a.kelvo, doc[kind], "&" + bench.OUT])
        add("fmt " + kind, ["fmt", "-w", "70", doc[kind]])
        if a.baseline:
            add("baseline " + kind, [a.baseline, doc[kind], "&" + bench.OUT])
        if a.checker:
            add("check " + kind, [a.checker, doc[kind]], ok=(0, 1, 2))
    for kind in ("plain", "greek", "quotes", "quotes-ascii", "accented"):
        add("utf-8 " + kind, [a.kelvo, "--encoding=utf-8", doc[kind], "&" + bench.OUT])
    if a.view:
        small = bench.document(work, "plain", view_mb)
        add("kelvo plain small", [a.kelvo, small, "&" + bench.OUT])
        add("view pdf", [a.view, "--to", "pdf", "--out", bench.OUT, small])
    return made


def rounds(timed, count, work):
    todo = list(timed.values())
    n = len(todo)
    for r in range(count):
        start = r * n // count
        for t in todo[start:] + todo[:start]:
            t.seconds.append(cpu_seconds(t, work))


def instructions(argv, cwd):
    """The instructions that argv runs, counted by cachegrind without its cache model."""
    with tempfile.TemporaryDirectory() as tmp:
        p = subprocess.run(["valgrind", "--tool=cachegrind", "--cache-sim=no",
                            "--cachegrind-out-file=" + os.path.join(tmp, "cg.out")] + argv,
                           cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           universal_newlines=True, stdin=subprocess.DEVNULL)
    found = re.search(r"I\s+refs:\s+([\d,]+)", p.stderr)
    if p.returncode != 0 or not found:
        raise RuntimeError("cachegrind on %s failed: %s" % (" ".join(argv), p.stderr[-300:]))
    return int(found.group(1).replace(",", ""))


def instruction_rows(a, work):
    rows = []
    for kind in ("plain", "rich"):
        doc = bench.document(work, kind, 1.0)
        out = os.path.join(work, "ratio-cg-out")
        new = instructions([a.kelvo, doc, "&" + out], work)
        old = instructions([a.baseline, doc, "&" + out], work)
        bench.remove(out)
        rows.append(("defaults / baseline, instructions, %s 1 MB" % kind, new / old,
                     "%d / %d" % (new, old)))
    return rows


def ratio_rows(t, mb, view_mb):
    """(row, ratio, figures) for every pair that was timed."""
    rows = []

    def pair(title, num, den, goal):
        if num in t and den in t:
            n, d = t[num].median(), t[den].median()
            rows.append((title, n / d, "%.3f s / %.3f s" % (n, d), goal))

    pair("kelvo plain / fmt -w 70 (speed)", "fmt plain", "kelvo plain", "plain")
    pair("kelvo rich / fmt -w 70 (speed)", "fmt rich", "kelvo rich", "rich")
    pair("utf-8, Cyrillic and Greek / ASCII twin", "utf-8 greek", "utf-8 plain", "greek")
    pair("utf-8, quotes and dashes / ASCII twin", "utf-8 quotes", "utf-8 quotes-ascii", "quotes")
    pair("utf-8, one word in five accented / ASCII", "utf-8 accented", "utf-8 plain", "accented")
    pair("kelvo-check / kelvo, plain", "check plain", "kelvo plain", "check")
    pair("kelvo-check / kelvo, rich", "check rich", "kelvo rich", "check")
    pair("kelvo-view --to pdf / kelvo, %g MB" % view_mb, "view pdf", "kelvo plain small", "view")
    pair("defaults / baseline, time, plain", "kelvo plain", "baseline plain", "baseline")
    pair("defaults / baseline, time, rich", "kelvo rich", "baseline rich", "baseline")
    return rows


def report(rows, count, mb):
    print()
    print("Ratios of the speed work, %g MB documents, CPU time, medians of %d rounds:" % (mb, count))
    print("  %-8s %-48s %7s  %s" % ("goal", "", "ratio", "medians"))
    for title, value, figures, goal in rows:
        limit = GOALS[goal]
        at_least = goal in ("plain", "rich")
        ok = value >= limit if at_least else value <= limit
        print("  %-8s %-48s %7.2f  %s (%s %.2f)" % (bench.verdict(ok), title, value, figures,
                                                    "at least" if at_least else "at most", limit))


def program(path, what):
    if path and os.access(path, os.X_OK):
        return os.path.abspath(path)
    print("bench: no %s at %s; its rows are left out" % (what, path))
    return ""


def main():
    p = argparse.ArgumentParser(description="KELVO ratios of the speed work")
    p.add_argument("--quick", action="store_true")
    p.add_argument("--kelvo", default=os.path.join(ROOT, "build", "kelvo"))
    p.add_argument("--checker", default=os.path.join(ROOT, "build", "checker", "kelvo-check"))
    p.add_argument("--view", default=os.path.join(ROOT, "build", "viewer", "kelvo-view"))
    p.add_argument("--baseline", default="")
    p.add_argument("--rounds", type=int, default=DEFAULT_ROUNDS)
    p.add_argument("--mb", type=float, default=20)
    p.add_argument("--view-mb", type=float, default=2)
    a = p.parse_args()
    mb, view_mb, count = (1.0, 1.0, 1) if a.quick else (a.mb, a.view_mb, max(1, a.rounds))
    a.kelvo = os.path.abspath(a.kelvo)
    a.checker = program(a.checker, "kelvo-check")
    a.view = program(a.view, "kelvo-view")
    a.baseline = program(a.baseline, "baseline build") if a.baseline else ""
    work = os.path.join(ROOT, "build", "bench")
    os.makedirs(work, exist_ok=True)
    timed = cases(a, work, mb, view_mb)
    rounds(timed, count, work)
    if a.quick:
        print("bench: quick check of the ratios passed (1 MB, every case once)")
        return 0
    rows = ratio_rows(timed, mb, view_mb)
    if a.baseline and shutil.which("valgrind"):
        rows += [(t, v, f, "baseline") for t, v, f in instruction_rows(a, work)]
    elif not a.baseline:
        print("bench: no --baseline build given: the defaults are not compared")
    report(rows, count, mb)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (RuntimeError, OSError) as e:
        print("bench: " + str(e), file=sys.stderr)
        sys.exit(1)
