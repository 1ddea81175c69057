#!/usr/bin/env python3
"""Checks the Vim file-type detection and the :make settings for kelvo-check, headless (vim -es)."""
import json
import os
import subprocess
import sys
import tempfile

from vim_headless import ROOT, SKIP, missing_vim, run_vim, table_commands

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
] + [("command-%s.txt" % name, ".%s\nText.\n" % name.lower(), "kelvo") for name in table_commands()]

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


def write(path, text, mode=0o644):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def run_in(tmp):
    """Runs SCRIPT in Vim in the folder tmp; returns its results and the arguments kelvo-check got."""
    names = [os.path.join(tmp, name) for name, _, _ in DETECT]
    for path, (_, text, _) in zip(names, DETECT):
        write(path, text)
    os.makedirs(os.path.join(tmp, "bin"))
    write(os.path.join(tmp, "bin", "kelvo-check"),
          "#!/bin/sh\necho \"$@\" > \"%s/args\"\ncat <<'END'\n%sEND\nexit 1\n" % (tmp, DIAGNOSTICS), 0o755)
    doc, script, result = (os.path.join(tmp, n) for n in ("doc.kelvo", "test.vim", "result.json"))
    write(doc, ".SP\n")
    write(script, SCRIPT)
    env = dict(os.environ, PATH=os.path.join(tmp, "bin") + os.pathsep + os.environ["PATH"])
    run_vim(["--cmd", "let g:detect_files = %s | let g:doc = '%s' | let g:result = '%s'" % (
                 json.dumps(names), doc, result), "-S", script],
            cwd=tmp, env=env, stdout=subprocess.DEVNULL)
    if not os.path.exists(result):
        return None, None, doc
    with open(result) as f, open(os.path.join(tmp, "args")) as g:
        return json.load(f), g.read().split(), doc


def failures_of(out, args, doc):
    failures = []
    for name, _, want in DETECT:
        got = out["detect"].get(name)
        if (got == want[1:]) if want.startswith("!") else (got != want):
            failures.append("detect %s: file type %r, wanted %s" % (name, got, want))
    if args != ["-W", "no-long-line", "--", doc]:
        failures.append(":make ran kelvo-check with %s" % args)
    for want, got in zip(EXPECTED_QF, out["qf"] + [None] * len(EXPECTED_QF)):
        if got is None or os.path.basename(got["file"]) != want["file"] or \
                any(got[k] != v for k, v in want.items() if k != "file"):
            failures.append("quickfix entry %s, wanted %s" % (got, want))
    if len(out["qf"]) != len(EXPECTED_QF):
        failures.append("%d quickfix entries, wanted %d" % (len(out["qf"]), len(EXPECTED_QF)))
    return failures


def main():
    if missing_vim():
        print(missing_vim())
        return SKIP
    with tempfile.TemporaryDirectory() as tmp:
        out, args, doc = run_in(tmp)
    if out is None:
        print("vim wrote no result")
        return 1
    failures = failures_of(out, args, doc)
    for failure in failures:
        print(failure)
    print("%d detection cases, %d quickfix entries, %d failures" % (len(DETECT), len(EXPECTED_QF), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
