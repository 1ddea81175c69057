#!/usr/bin/env python3
"""Runs one end-to-end case folder through the kelvo binary and compares.

A case folder holds:
  cmd          the command-line arguments, one per line (empty file: none)
  in/          files copied into a fresh, empty working folder; a file whose
               first line is "@prologue NAME" gets the bytes of prologues/NAME
               in place of that line
  files_from   repository paths (one a line, relative to the repository root)
               copied into the working folder under their last name
  stdin        bytes given as standard input (absent: empty input; a first
               line "@prologue NAME" as in in/)
  env          NAME=VALUE lines added to the environment
  expect/stdout, expect/stderr   exact bytes expected (absent: empty); a first
                                 line "@sign-on" stands for the three lines
                                 kelvo opens its messages with
  expect/status                  exit status (absent: 0)
  expect/files/<path>            exact bytes of every file the run created or
                                 changed in the working folder

kelvo runs in the working folder with a clean environment (PATH, HOME set to
the working folder, LANG=C, the sanitizer settings if any, then the env lines)
and a 10 second limit.

Usage: run_case.py <kelvo binary> <case folder> [--update]
--update writes the actual results into expect/ instead of comparing; every
result written so must then be checked by hand, byte by byte.
Exit status: 0 pass, 1 fail (a bad case folder fails too), 2 bad usage.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

TIMEOUT = 10
REPO_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO_ROOT, "tools"))
from byte_diff import show_diff, visible  # noqa: E402
from case_folder import (CaseError, input_bytes, prepare_case, read_args,  # noqa: E402
                         read_bytes, read_env, regular_files)


def project_version():
    """The version that project(VERSION) of CMakeLists.txt says."""
    with open(os.path.join(REPO_ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"^project\(kelvo VERSION ([0-9.]+)", f.read(), re.M).group(1)


SIGN_ON_MARK = b"@sign-on\n"
SIGN_ON = (b"KELVO batch text formatter " + project_version().encode() + b"\n"
           b"Fills, justifies and pages dot-command source files for a character printer.\n"
           b"Output: + console, ) printer, &name file; listings -M -D -I -R; glossary -G; "
           b"-F -S -O<range>.\n")


def expected_output(case, name):
    """Expected stdout or stderr; a first line "@sign-on" stands for the sign-on."""
    data = read_bytes(os.path.join(case, "expect", name))
    if data.startswith(SIGN_ON_MARK):
        return SIGN_ON + data[len(SIGN_ON_MARK):]
    return data


def read_status(case):
    data = read_bytes(os.path.join(case, "expect", "status"), b"0").strip()
    try:
        return int(data)
    except ValueError:
        raise CaseError("expect/status is not a number: %r" % data)


def snapshot(root):
    """Relative path -> bytes of every regular file under root."""
    return {rel: read_bytes(path) for rel, path in regular_files(root)}


def expected_files(case):
    root = os.path.join(case, "expect", "files")
    return snapshot(root) if os.path.isdir(root) else {}


def run_kelvo(binary, case, work):
    args = read_args(case)
    env = read_env(case, work)
    stdin = input_bytes(os.path.join(case, "stdin"))
    try:
        p = subprocess.run([binary] + args, cwd=work, env=env, input=stdin,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
    except subprocess.TimeoutExpired as e:
        return e.stdout or b"", e.stderr or b"", None
    return p.stdout, p.stderr, p.returncode


def changed_files(before, after):
    return {p: d for p, d in after.items() if before.get(p) != d}


def compare(case, stdout, stderr, status, before, after):
    failures = []
    for label, actual in (("stdout", stdout), ("stderr", stderr)):
        expected = expected_output(case, label)
        if expected != actual:
            failures.append(lambda l=label, e=expected, a=actual: show_diff(l, e, a))
    want = read_status(case)
    if status != want:
        got = "a time-out after %d s" % TIMEOUT if status is None else str(status)
        failures.append(lambda: print("=== exit status: expected %d, got %s" % (want, got)))
    wanted = expected_files(case)
    for path in sorted(wanted):
        if path not in after:
            failures.append(lambda p=path: print(
                "=== file %s: expected, but the run did not create it" % p))
        elif wanted[path] != after[path]:
            failures.append(lambda p=path: show_diff("file " + p, wanted[p], after[p]))
    for path in sorted(changed_files(before, after)):
        if path not in wanted:
            failures.append(lambda p=path: print(
                "=== file %s: created or changed by the run, but not expected (%d bytes: %s)"
                % (p, len(after[p]), visible(after[p][:80]))))
    for path in sorted(set(before) - set(after)):
        failures.append(lambda p=path: print("=== file %s: removed by the run" % p))
    return failures


# ---- writing results ---------------------------------------------------------

def write_or_remove(path, data, empty):
    if data == empty:
        if os.path.exists(path):
            os.remove(path)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def with_sign_on_mark(data):
    if data.startswith(SIGN_ON):
        return SIGN_ON_MARK + data[len(SIGN_ON):]
    return data


def update(case, stdout, stderr, status, files):
    if status is None:
        print("run timed out after %d s; nothing written" % TIMEOUT)
        return 1
    exp_dir = os.path.join(case, "expect")
    write_or_remove(os.path.join(exp_dir, "stdout"), with_sign_on_mark(stdout), b"")
    write_or_remove(os.path.join(exp_dir, "stderr"), with_sign_on_mark(stderr), b"")
    write_or_remove(os.path.join(exp_dir, "status"), b"%d\n" % status, b"0\n")
    files_dir = os.path.join(exp_dir, "files")
    if os.path.isdir(files_dir):
        shutil.rmtree(files_dir)
    for path, data in files.items():
        write_or_remove(os.path.join(files_dir, path), data, None)
    if os.path.isdir(exp_dir) and not os.listdir(exp_dir):
        os.rmdir(exp_dir)
    print("wrote the results of %s into expect/: check them by hand" % case)
    return 0


def main(argv):
    args = [a for a in argv[1:] if a != "--update"]
    if len(args) != 2:
        print("usage: run_case.py <kelvo binary> <case folder> [--update]", file=sys.stderr)
        return 2
    binary, case = os.path.abspath(args[0]), os.path.abspath(args[1])
    with tempfile.TemporaryDirectory(prefix="kelvo-e2e-") as work:
        try:
            prepare_case(case, work)
            before = snapshot(work)
            stdout, stderr, status = run_kelvo(binary, case, work)
            after = snapshot(work)
            if "--update" in argv:
                return update(case, stdout, stderr, status, changed_files(before, after))
            failures = compare(case, stdout, stderr, status, before, after)
        except CaseError as e:
            print("bad case: %s" % e)
            return 1
    if not failures:
        return 0
    print("FAIL %s" % case)
    for show in failures:
        show()
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
