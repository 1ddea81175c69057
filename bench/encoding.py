#!/usr/bin/env python3
"""Benchmark of the encodings: KELVO at its defaults beside a baseline build, and reading UTF-8.

  bench/encoding.py [--quick] [--kelvo PATH] [--baseline PATH] [--rounds N] [--mb 20]

Cases, round robin as in bench/run (whose helpers this uses): KELVO on the
plain and the rich document at its defaults (and the --baseline build on
the same documents, when one is given); KELVO with --encoding=utf-8 on the
plain document, which is pure ASCII; and KELVO with --encoding=utf-8 on the
plain document with a letter beyond ASCII in every fifth word. Goals:

  * defaults: within 3 % of the baseline, plain and rich (time ratio);
  * --encoding=utf-8 on the plain document: at least 0.9 times the
    defaults' speed (MB of source per second);
  * one word in five with a letter beyond ASCII: at least 0.7 times;
  * peak memory of every KELVO run at most 2.5 MiB.

--quick runs every case once on 1 MB and only checks that each succeeds.
"""

import argparse
import os
import sys

import run_module

HERE = os.path.dirname(os.path.abspath(__file__))
bench = run_module.load_run()

GOAL_DEFAULT_VS_BASELINE = 1.03   # at most: time of the defaults / time of the baseline
GOAL_UTF8_ASCII = 0.9             # at least: speed with --encoding=utf-8 / defaults, plain
GOAL_UTF8_ACCENTED = 0.7          # at least: the same with one word in five accented


def cases_for(kelvo, baseline, work, mb):
    plain, rich = bench.document(work, "plain", mb), bench.document(work, "rich", mb)
    accented = bench.document(work, "accented", mb)
    made = []

    def add(name, doc, argv):
        out = os.path.join(work, "enc-out-%d-%gMB" % (len(made), mb))
        made.append(bench.Case(name, mb, doc, [x.replace(bench.OUT, out) for x in argv], out, False))

    for kind, doc in (("plain", plain), ("rich", rich)):
        add("defaults %s" % kind, doc, [kelvo, doc, "&" + bench.OUT])
        if baseline:
            add("baseline %s" % kind, doc, [baseline, doc, "&" + bench.OUT])
    add("utf-8 plain", plain, [kelvo, "--encoding=utf-8", plain, "&" + bench.OUT])
    add("utf-8 accented", accented, [kelvo, "--encoding=utf-8", accented, "&" + bench.OUT])
    return made


def report(cases, count):
    bench.print_table(cases, count)
    by = {c.name: c for c in cases}
    print()
    print("Goals (every ratio from the medians):")
    if "baseline plain" in by:
        figures = [(k, by["defaults " + k].median() / by["baseline " + k].median())
                   for k in ("plain", "rich")]
        bench.goal_line("defaults time / baseline time", ["%s %.3f" % f for f in figures],
                        "at most %.2f" % GOAL_DEFAULT_VS_BASELINE,
                        max(f[1] for f in figures) <= GOAL_DEFAULT_VS_BASELINE)
    else:
        print("  (no --baseline build given: the defaults are not compared)")
    speed = {n: c.rate(c.median()) for n, c in by.items()}
    for name, goal in (("utf-8 plain", GOAL_UTF8_ASCII), ("utf-8 accented", GOAL_UTF8_ACCENTED)):
        r = speed[name] / speed["defaults plain"]
        bench.goal_line("%s speed / defaults plain speed" % name, ["%.2f" % r],
                        "at least %.1f" % goal, r >= goal)
    peak = max(c.peak_kib for c in cases)
    bench.goal_line("peak memory", [bench.kib(peak)], "at most " + bench.kib(bench.GOAL_PEAK_KIB),
                    peak <= bench.GOAL_PEAK_KIB)


def main():
    p = argparse.ArgumentParser(description="KELVO encoding benchmark")
    p.add_argument("--quick", action="store_true")
    p.add_argument("--kelvo", default=os.path.join(bench.ROOT, "build", "kelvo"))
    p.add_argument("--baseline", default="")
    p.add_argument("--rounds", type=int, default=bench.DEFAULT_ROUNDS)
    p.add_argument("--mb", type=float, default=20)
    a = p.parse_args()
    mb, count = (1.0, 1) if a.quick else (a.mb, a.rounds)
    kelvo = os.path.abspath(a.kelvo)
    baseline = os.path.abspath(a.baseline) if a.baseline else ""
    bench.ensure_time()
    work = os.path.join(bench.ROOT, "build", "bench")
    os.makedirs(work, exist_ok=True)
    cases = cases_for(kelvo, baseline, work, mb)
    for case in cases:
        bench.peak_memory(case, work)
    bench.rounds(cases, count, work)
    if a.quick:
        print("bench: quick check of the encodings passed (1 MB, every case once)")
    else:
        print()
        print("Encodings, %g MB:" % mb)
        report(cases, count)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (RuntimeError, OSError) as e:
        print("bench: " + str(e), file=sys.stderr)
        sys.exit(1)
