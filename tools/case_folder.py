#!/usr/bin/env python3
"""An end-to-end case folder as its runner reads it and lays it out.

tests/e2e/run_case.py (the runner; its head comment describes a case
folder), tools/cases.py and the shim tests share these: the arguments (cmd),
the environment (env), the inputs with their prologues (in/, stdin) and the
files copied from the repository (files_from), and where the case folders
of a tree are.
"""

import os
import shutil

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The settings of the environment that reach every case: the sanitizers', and
# the time budget, which the build with sanitizers raises (a case's own env
# file still sets its own).
PASS_THROUGH = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "MSAN_OPTIONS",
                "KELVO_TIME_BUDGET")
PROLOGUES = os.path.join(ROOT, "tests", "e2e", "prologues")
PROLOGUE_MARK = b"@prologue "


class CaseError(Exception):
    pass


def read_bytes(path, default=b""):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def text_lines(data):
    """Lines of a small text file; the newline at the very end ends the last line."""
    text = data.decode("utf-8")
    if text.endswith("\n"):
        text = text[:-1]
    return [] if text == "" else text.split("\n")


def input_bytes(path):
    """Bytes of an input file; a first line "@prologue NAME" becomes prologues/NAME."""
    data = read_bytes(path)
    if not data.startswith(PROLOGUE_MARK):
        return data
    end = data.find(b"\n")
    if end < 0:
        raise CaseError("a prologue line must end with a line feed: " + path)
    name = data[len(PROLOGUE_MARK):end].decode("utf-8")
    prologue = os.path.join(PROLOGUES, name)
    if "/" in name or name.startswith(".") or not os.path.isfile(prologue):
        raise CaseError("no prologue named %r (in %s)" % (name, path))
    return read_bytes(prologue) + data[end + 1:]


def read_args(case):
    path = os.path.join(case, "cmd")
    if not os.path.isfile(path):
        raise CaseError("no cmd file in " + case)
    return text_lines(read_bytes(path))


def read_env(case, work):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "LANG": "C"}
    for name in PASS_THROUGH:
        if name in os.environ:
            env[name] = os.environ[name]
    for line in text_lines(read_bytes(os.path.join(case, "env"))):
        if line.strip() == "":
            continue
        if "=" not in line:
            raise CaseError("env line without '=': " + line)
        name, value = line.split("=", 1)
        env[name] = value
    return env


def copy_inputs(src, dst):
    """Copies the tree src into dst, each file with its prologue put in front."""
    for entry in sorted(os.listdir(src)):
        s, d = os.path.join(src, entry), os.path.join(dst, entry)
        if os.path.isdir(s):
            os.mkdir(d)
            copy_inputs(s, d)
        else:
            with open(d, "wb") as f:
                f.write(input_bytes(s))


def copy_files_from(case, work):
    for line in text_lines(read_bytes(os.path.join(case, "files_from"))):
        rel = line.strip()
        if rel == "" or rel.startswith("#"):
            continue
        src = os.path.normpath(os.path.join(ROOT, rel))
        if not os.path.exists(src):
            raise CaseError("files_from names a missing path: " + rel)
        dst = os.path.join(work, os.path.basename(src))
        if os.path.isdir(src):
            shutil.copytree(src, dst)
        else:
            shutil.copyfile(src, dst)


def prepare_case(case, work):
    """Fills the empty working folder: in/ with its prologues, then files_from."""
    in_dir = os.path.join(case, "in")
    if os.path.isdir(in_dir):
        copy_inputs(in_dir, work)
    copy_files_from(case, work)


def case_folders(tree):
    """Every case folder (one that holds cmd) under tree, in the order of their paths."""
    return sorted(folder for folder, _, names in os.walk(tree) if "cmd" in names)


def regular_files(root):
    """(relative path, path) of every regular file under root, in order."""
    for folder, dirs, names in os.walk(root):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                yield os.path.relpath(path, root), path
