#!/usr/bin/env python3
"""Runs every end-to-end fixture through the WebAssembly build.

  web/run_fixtures.py <folder of the programs> [--jobs N]

The folder holds kelvo, kelvo-check and kelvo-view (build-wasm/bin/,
launchers of the node programs). Each fixture runs as the suite runs it,
through tests/e2e/run_case.py: those of tests/e2e/checker/ with
kelvo-check, the others of tests/e2e/ with kelvo, those of
viewer/tests/e2e/ with kelvo-view, and must give the bytes, messages, files
and status that the fixture expects. Exit status 0 when every one passes.
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from case_folder import case_folders  # noqa: E402

E2E = os.path.join(ROOT, "tests", "e2e")
TREES = [E2E, os.path.join(ROOT, "viewer", "tests", "e2e")]
# The fixtures this build cannot run, with the reason; dev's wasm-cases
# leaves the same cases out of the record's run.
NOT_HERE = {
    "tests/e2e/safety/default_include_own_output":
        "/proc/self/fd/1 does not open through node's file system, so the run says "
        "\"Can't open\" without the reason that native kelvo gives (its own output)",
}


def fixtures():
    """(program, folder) of every fixture, in the order of the trees."""
    for tree in TREES:
        for folder in case_folders(tree):
            rel = os.path.relpath(folder, tree)
            if os.path.relpath(folder, ROOT) in NOT_HERE:
                continue
            if tree != E2E:
                yield "kelvo-view", folder
            elif rel.split(os.sep)[0] == "checker":
                yield "kelvo-check", folder
            else:
                yield "kelvo", folder


def run(bin_dir, fixture):
    program, folder = fixture
    p = subprocess.run([sys.executable, os.path.join(E2E, "run_case.py"),
                        os.path.join(bin_dir, program), folder],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return os.path.relpath(folder, ROOT), p.returncode, p.stdout.decode(errors="replace")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("bin")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    opts = ap.parse_args(argv[1:])
    bin_dir = os.path.abspath(opts.bin)
    failed = []
    with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
        results = list(pool.map(lambda f: run(bin_dir, f), fixtures()))
    for rel, status, out in results:
        if status != 0:
            failed.append(rel)
            print("FAIL %s\n%s" % (rel, out))
    for rel, why in NOT_HERE.items():
        print("NOT RUN %s: %s" % (rel, why))
    print("wasm fixtures: %d passed, %d failed, %d not run here"
          % (len(results) - len(failed), len(failed), len(NOT_HERE)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
