#!/usr/bin/env python3
"""Builds programs of an earlier commit, once, for ./dev compare and the record.

  tools/build_commit.py REV [--target NAME]... [--jobs N]

Builds the targets (default: kelvo) of commit REV from its own sources in
build-compare/<commit>/build and prints that folder. Every caller builds
with the same options (Release, no tests, kelvo-view where cairo is found),
so that one never configures the folder anew for another, and a lock in
build-compare/<commit>/ keeps two callers from building it at once; a
build cut short is taken up again the next time. Exit status 0 when the
targets are built, 1 when the commit is unknown or its build fails.
"""

import argparse
import fcntl
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OPTIONS = ["-DCMAKE_BUILD_TYPE=Release", "-DKELVO_TESTS=OFF", "-DKELVO_VIEWER=ON"]


def commit_of(rev):
    """The full hash of a revision, or empty when git does not know it."""
    p = subprocess.run(["git", "-C", ROOT, "rev-parse", "--verify", "-q", rev + "^{commit}"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return p.stdout.decode().strip() if p.returncode == 0 else ""


def build(sha, targets, jobs):
    """Builds the targets of commit sha in build-compare/<sha>/build (kept for
    the next time); returns that folder, or None when the build fails (its
    last lines shown on standard error)."""
    top = os.path.join(ROOT, "build-compare", sha)
    os.makedirs(top, exist_ok=True)
    with open(os.path.join(top, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        src, out = os.path.join(top, "src"), os.path.join(top, "build")
        steps = [["cmake", "-S", src, "-B", out] + OPTIONS,
                 ["cmake", "--build", out, "-j%d" % jobs, "--target"] + targets]
        if not os.path.isdir(src):
            shutil.rmtree(src + ".part", ignore_errors=True)
            os.makedirs(src + ".part")
            steps[:0] = [["sh", "-c", 'git -C "$1" archive "$2" | tar -x -C "$3"', "sh",
                          ROOT, sha, src + ".part"], ["mv", src + ".part", src]]
        for step in steps:
            p = subprocess.run(step, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if p.returncode != 0:
                sys.stderr.write(p.stdout.decode(errors="replace")[-3000:])
                return None
    return out


def main(argv):
    ap = argparse.ArgumentParser(description="Builds programs of an earlier commit.")
    ap.add_argument("rev")
    ap.add_argument("--target", action="append", default=[])
    ap.add_argument("--jobs", type=int, default=int(os.environ.get("JOBS") or os.cpu_count() or 2))
    opts = ap.parse_args(argv[1:])
    sha = commit_of(opts.rev)
    if not sha:
        print("build_commit: no commit %s" % opts.rev, file=sys.stderr)
        return 1
    out = build(sha, opts.target or ["kelvo"], opts.jobs)
    if out is None:
        print("build_commit: the build of %s failed" % sha[:12], file=sys.stderr)
        return 1
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
