#!/usr/bin/env python3
"""Checks the Vim file-type detection and the :make settings for kelvo-check, headless (vim -es)."""
import json
import os
import subprocess
import sys
import tempfile

from vim_headless import ROOT, SKIP, missing_vim, run_vim

# File name, content, file type Vim should give it.
DETECT = [
    ("plain.kelvo", "Only text, and no command.\n", "kelvo"),
    ("report.txt", open(os.path.join(ROOT, "examples", "report.txt")).read(), "kelvo"),
    ("lower.txt", "\n.in 5\nSome text.\n", "kelvo"),
    ("noext", ".. a note\n.SP 2\nText.\n", "kelvo"),
    ("notes.txt", "Notes for the meeting.\n.SP is a command of the formatter.\n", "text"),
    ("comments.txt", ".. only comments\n..\n.. and more\nText.\n", "!kelvo"),
    ("word.txt", ".NET and .SPACE are not commands\n", "!kelvo"),
    ("roff.txt", '.\\" a roff comment\n.sp 2\n.br\n', "!kelvo"),
    ("modeline.txt", "Plain words.\n\nvim: ft=kelvo\n", "kelvo"),
]

# What a run of kelvo-check prints; the stub below prints it for :make.
DIAGNOSTICS = """\
doc.kelvo:12:5: error: undefined string <club> [undefined-string]
doc.kelvo:3: note: in macro SH defined here
my notes.kelvo:40:1: warning: line longer than the page width [long-line]
kelvo-check: 1 errors, 1 warnings
"""
EXPECTED_QF = [
    {"file": "doc.kelvo", "lnum": 12, "col": 5, "type": "e", "text": "undefined string <club> [undefined-string]"},
    {"file": "doc.kelvo", "lnum": 3, "col": 0, "type": "n", "text": "in macro SH defined here"},
    {"file": "my notes.kelvo", "lnum": 40, "col": 1, "type": "w", "text": "line longer than the page width [long-line]"},
]

SCRIPT = r"""
set nocompatible modeline
filetype plugin on
let s:out = {'detect': {}}
for s:name in g:detect_files
  exe 'edit ' . fnameescape(s:name)
  let s:out.detect[fnamemodify(s:name, ':t')] = &filetype
  bwipeout!
endfor
exe 'edit ' . fnameescape(g:doc)
let s:out.makeprg = &l:makeprg
silent make! -W no-long-line
let s:out.qf = map(getqflist(), {_, e -> {'file': bufname(e.bufnr), 'lnum': e.lnum, 'col': e.col,
      \ 'type': e.type, 'text': e.text}})
call writefile([json_encode(s:out)], g:result)
qa!
"""


def main():
    if missing_vim():
        print(missing_vim())
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        names = []
        for name, text, _ in DETECT:
            with open(os.path.join(tmp, name), "w") as f:
                f.write(text)
            names.append(os.path.join(tmp, name))
        stub = os.path.join(tmp, "bin", "kelvo-check")
        os.makedirs(os.path.dirname(stub))
        with open(stub, "w") as f:
            f.write("#!/bin/sh\necho \"$@\" > \"%s/args\"\ncat <<'END'\n%sEND\nexit 1\n" % (tmp, DIAGNOSTICS))
        os.chmod(stub, 0o755)
        doc = os.path.join(tmp, "doc.kelvo")
        with open(doc, "w") as f:
            f.write(".SP\n")
        script = os.path.join(tmp, "test.vim")
        with open(script, "w") as f:
            f.write(SCRIPT)
        result = os.path.join(tmp, "result.json")
        env = dict(os.environ, PATH=os.path.dirname(stub) + os.pathsep + os.environ["PATH"])
        run_vim(["--cmd", "let g:detect_files = %s | let g:doc = '%s' | let g:result = '%s'" % (
                     json.dumps(names), doc, result), "-S", script],
                cwd=tmp, env=env, stdout=subprocess.DEVNULL)
        if not os.path.exists(result):
            print("vim wrote no result")
            return 1
        with open(result) as f:
            out = json.load(f)
        with open(os.path.join(tmp, "args")) as f:
            args = f.read().split()
    for name, _, want in DETECT:
        got = out["detect"].get(name)
        ok = got != want[1:] if want.startswith("!") else got == want
        if not ok:
            failures.append("detect %s: file type %r, wanted %s" % (name, got, want))
    if args != ["-W", "no-long-line", "--", doc]:
        failures.append(":make ran kelvo-check with %s" % args)
    for want, got in zip(EXPECTED_QF, out["qf"] + [None] * len(EXPECTED_QF)):
        if got is None or {k: got[k] for k in want} != {**want, "file": got["file"]} or \
                os.path.basename(got["file"]) != want["file"]:
            failures.append("quickfix entry %s, wanted %s" % (got, want))
    if len(out["qf"]) != len(EXPECTED_QF):
        failures.append("%d quickfix entries, wanted %d" % (len(out["qf"]), len(EXPECTED_QF)))
    for failure in failures:
        print(failure)
    print("%d detection cases, %d quickfix entries, %d failures" % (len(DETECT), len(EXPECTED_QF), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
