#!/usr/bin/env python3
"""Runs the programs of the Debian packages as installed, beside the build's.

  tools/deb_check.py DEB_DIR BUILD_DIR

Unpacks every package of DEB_DIR (the .deb files of ./dev deb, the debug
symbols left out) into one temporary root and checks there: each program
says the build's version; kelvo, kelvo-check and kelvo-view (--to text) give
on every example document the same bytes, messages and exit status as the
programs of BUILD_DIR; `man -l` renders each manual page without a warning;
the completion, the Vim files and the examples stand where Debian looks for
them; and the package of the formatter and the checker needs no cairo.
Exit status 0 when everything holds, 1 otherwise.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

# The programs, as BUILD_DIR holds them and as the packages install them.
PROGRAMS = {"kelvo": "kelvo", "kelvo-check": "checker/kelvo-check",
            "kelvo-view": "viewer/kelvo-view", "kelvo-lsp": "lsp/kelvo-lsp"}
# The arguments each program is run with on an example, before its name.
RUNS = {"kelvo": [], "kelvo-check": [], "kelvo-view": ["--to", "text"]}
PLACES = ["usr/share/bash-completion/completions/kelvo",
          "usr/share/bash-completion/completions/kelvo-check",
          "usr/share/bash-completion/completions/kelvo-view",
          "usr/share/zsh/vendor-completions/_kelvo",
          "usr/share/vim/vimfiles/syntax/kelvo.vim",
          "usr/share/vim/vimfiles/ftdetect/kelvo.vim",
          "usr/share/doc/kelvo/examples/sample.txt",
          "usr/share/doc/kelvo/copyright",
          "usr/share/kelvo/nvim/lua/kelvo.lua"]


def unpack(deb_dir, root):
    debs = sorted(d for d in glob.glob(os.path.join(deb_dir, "*.deb")) if "-dbgsym_" not in d)
    for deb in debs:
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    return debs


def run(argv, cwd):
    p = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=60, env={"PATH": "/usr/bin:/bin",
                                                                 "LANG": "C", "HOME": cwd})
    return p.returncode, p.stdout, p.stderr


def same_runs(root, build, work):
    """The installed programs against the build's on every example."""
    errors, examples = [], os.path.join(root, "usr/share/doc/kelvo/examples")
    for doc in sorted(n for n in os.listdir(examples) if n.endswith(".txt")):
        for name, args in RUNS.items():
            results = []
            for binary in (os.path.join(root, "usr/bin", name),
                           os.path.join(build, PROGRAMS[name])):
                folder = os.path.join(work, "run")
                shutil.rmtree(folder, ignore_errors=True)
                shutil.copytree(examples, folder)
                results.append(run([binary] + args + [doc], folder))
            if results[0] != results[1]:
                errors.append("%s %s: the installed program differs from the build's" % (name, doc))
    return errors


def versions(root, build):
    errors = []
    for name, rel in PROGRAMS.items():
        want = run([os.path.join(build, rel), "--version"], build)
        got = run([os.path.join(root, "usr/bin", name), "--version"], build)
        if got != want or got[0] != 0:
            errors.append("%s --version: %r, the build's %r" % (name, got[1], want[1]))
    return errors


def manual_pages(root):
    errors = []
    pages = sorted(glob.glob(os.path.join(root, "usr/share/man/man1/*.1.gz")))
    for page in pages:
        status, out, err = run(["man", "--warnings", "-l", page], root)
        if status != 0 or err or b"NAME" not in out:
            errors.append("man -l %s: status %d, %s" % (os.path.basename(page), status,
                                                       err.decode(errors="replace")))
    return errors + ([] if len(pages) == len(PROGRAMS) else ["pages: %d" % len(pages)])


def places(root, deb_dir):
    errors = ["missing: /" + p for p in PLACES if not os.path.exists(os.path.join(root, p))]
    formatter = glob.glob(os.path.join(deb_dir, "kelvo_*.deb"))
    depends = subprocess.run(["dpkg-deb", "-f"] + formatter[:1] + ["Depends"],
                             stdout=subprocess.PIPE).stdout.decode()
    if len(formatter) != 1 or "cairo" in depends:
        errors.append("the package kelvo (%d found) depends on %s" % (len(formatter), depends))
    return errors


def main(argv):
    deb_dir, build = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    with tempfile.TemporaryDirectory(prefix="kelvo-deb-") as work:
        root = os.path.join(work, "root")
        debs = unpack(deb_dir, root)
        errors = versions(root, build) + same_runs(root, build, work)
        errors += manual_pages(root) + places(root, deb_dir)
    for e in errors:
        print("FAIL: " + e)
    if not errors:
        print("deb_check: %d packages unpacked; the installed programs give the build's "
              "results, every manual page renders" % len(debs))
    return 1 if errors or not debs else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
