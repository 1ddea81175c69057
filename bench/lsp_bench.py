#!/usr/bin/env python3
"""Language-server benchmark: drives kelvo-lsp over standard input and output
on a document of about 50 pages.

  bench/lsp_bench.py [--quick] [--server PATH] [--kelvo PATH] [--rounds N]

Figures: the time from a change to its diagnostics, less the debounce
(median of the rounds); the answer time of hover and definition on the
document's references and macro calls (median and 95th percentile); the
server's resident memory after a fifth of 10,000 edits and after all of
them. --quick makes fewer rounds and 1,000 edits and only checks that
everything is answered (for CI).
"""

import argparse
import os
import random
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "lsp", "tests"))
from lsp_client import Client  # noqa: E402

DEBOUNCE = 0.150               # seconds, as the server waits after a change
PAGE_LINES = 66
DOC_MB = 0.13                  # the rich document at 66 lines a page: about 50 pages
GOAL_DIAGNOSTICS_MS = 50.0     # at most: median after the debounce
GOAL_ANSWER_MS = 10.0          # at most: median of hover and of definition
GOAL_GROWTH_KIB = 4096         # at most: memory growth from the fifth to the last edit
EDITS = 10000


def document(work, kelvo):
    """The rich benchmark document on pages of 66 lines; returns its path, text and pages."""
    path = os.path.join(work, "lsp-doc.txt")
    subprocess.run([sys.executable, os.path.join(HERE, "gen.py"), "rich", str(DOC_MB), path],
                   check=True)
    with open(path, encoding="latin-1") as f:
        text = "".join(line for line in f if not line.startswith(".PL "))
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)
    out = subprocess.run([kelvo, path], capture_output=True, cwd=work).stdout
    return path, text, out.count(b"\n") // PAGE_LINES


def targets(text):
    """The places of the document's references and macro calls, as positions."""
    refs, calls = [], []
    for n, line in enumerate(text.split("\n")):
        refs += [{"line": n, "character": m.start() + 1} for m in re.finditer(r"\\[a-z]+\\", line)]
        if re.match(r"\.(HD|PP)\b", line):
            calls.append({"line": n, "character": 1})
    return refs, calls


def diagnostics_ms(client, uri, rounds, version):
    """Change to published diagnostics, less the debounce, for each round."""
    times = []
    for r in range(rounds):
        version += 1
        start = {"line": 40, "character": 0}
        change = {"range": {"start": start, "end": start}, "text": "x "} if r % 2 == 0 else \
            {"range": {"start": start, "end": {"line": 40, "character": 2}}, "text": ""}
        sent = time.perf_counter()
        client.change(uri, version, [change])
        while client.diagnostics(uri, timeout=30).get("version") != version:
            pass
        times.append((time.perf_counter() - sent - DEBOUNCE) * 1000)
        time.sleep(0.05)
    return times, version


def answers_ms(client, uri, method, places, count):
    times = []
    for i in range(count):
        params = {"textDocument": {"uri": uri}, "position": places[i % len(places)]}
        sent = time.perf_counter()
        answer = client.request(method, params, timeout=30)
        times.append((time.perf_counter() - sent) * 1000)
        if answer.get("result") is None:
            raise RuntimeError("%s at %s: no answer (%s)" % (method, params["position"], answer))
    return times


def memory_kib(client, uri, text, edits, version):
    """Resident memory after a fifth of the edits and after all; a hover every 100 edits."""
    rng = random.Random(25)
    lines = text.count("\n")
    warm = None
    for n in range(1, edits + 1):
        version += 1
        at = {"line": rng.randrange(lines), "character": 0}
        change = {"range": {"start": at, "end": at}, "text": "word "} if n % 2 else \
            {"range": {"start": last, "end": {"line": last["line"], "character": 5}}, "text": ""}
        last = at
        client.change(uri, version, [change])
        if n % 100 == 0:
            client.request("textDocument/hover", {"textDocument": {"uri": uri}, "position": at})
            client.notes.clear()
        if n == edits // 5:
            warm = client.rss_kib()
    return warm, client.rss_kib()


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))]


def main():
    p = argparse.ArgumentParser(description="kelvo-lsp benchmark")
    p.add_argument("--quick", action="store_true")
    p.add_argument("--server", default=os.path.join(ROOT, "build", "lsp", "kelvo-lsp"))
    p.add_argument("--kelvo", default=os.path.join(ROOT, "build", "kelvo"))
    p.add_argument("--rounds", type=int, default=21)
    a = p.parse_args()
    if not os.access(a.server, os.X_OK):
        print("lsp bench: skipped, no kelvo-lsp at %s (it needs nlohmann-json3-dev)" % a.server)
        return 0
    rounds, edits, asks = (5, EDITS // 10, 50) if a.quick else (a.rounds, EDITS, 400)
    work = os.path.join(ROOT, "build", "bench")
    os.makedirs(work, exist_ok=True)
    path, text, pages = document(work, os.path.abspath(a.kelvo))
    client = Client(a.server, cwd=work)
    client.initialize()
    uri = client.open(path, text)
    client.diagnostics(uri, timeout=30)
    diag, version = diagnostics_ms(client, uri, rounds, 1)
    refs, calls = targets(text)
    hover = answers_ms(client, uri, "textDocument/hover", refs, asks)
    definition = answers_ms(client, uri, "textDocument/definition", refs + calls, asks)
    warm, end = memory_kib(client, uri, text, edits, version + 1)
    client.close()
    figures = [
        ("diagnostics after the debounce, median", statistics.median(diag), GOAL_DIAGNOSTICS_MS, "ms"),
        ("hover, median", statistics.median(hover), GOAL_ANSWER_MS, "ms"),
        ("definition, median", statistics.median(definition), GOAL_ANSWER_MS, "ms"),
        ("memory growth over %d edits" % edits, end - warm, GOAL_GROWTH_KIB, "KiB"),
    ]
    print("kelvo-lsp on a document of %d lines, %d pages (%d rounds, %d requests each)"
          % (text.count("\n"), pages, rounds, asks))
    print("  hover p95 %.2f ms, definition p95 %.2f ms; memory %d KiB after %d edits, %d KiB after %d"
          % (percentile(hover, 0.95), percentile(definition, 0.95), warm, edits // 5, end, edits))
    missed = 0
    for name, value, goal, unit in figures:
        ok = value <= goal
        missed += not ok
        print("  %-44s %8.2f %-3s (goal: at most %g) %s" % (name, value, unit, goal, "ok" if ok else "MISSED"))
    if a.quick:
        print("lsp bench: quick check passed (every change and request answered)")
        return 0
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
