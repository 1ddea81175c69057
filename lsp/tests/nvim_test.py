#!/usr/bin/env python3
"""Neovim as a real client of kelvo-lsp: headless, it opens a faulty document
with the tree's editor files, waits for the diagnostics, asks for a hover on a
string reference and a definition of a macro call, and this script checks the
answers.

    nvim_test.py KELVO_LSP
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

DOC = (".DM para\n"
       ".SP\n"
       ".EM\n"
       ".DS /who/World/\n"
       "Hello \\who\\ and \\nobody\\.\n"
       ".para\n"
       ".XY\n")

# A mistyped reference behind accents: the quick fix must change the name alone;
# and a mistyped macro call with accents in its word.
LETTRE = (".. coding: utf-8\n"
          ".DS /pr\u00e9sident/X/\n"
          "Le mot du pr\u00e9sident \u00e9lu, \\pr\u00e9sidnet\\, qui\n"
          ".DM R\u00c9SUM\u00c9\n"
          "* $0\n"
          ".EM\n"
          ".R\u00c9SUM\u00c9S \u00e9t\u00e9\n")

# Runs inside Neovim; writes what it saw to the file named by KELVO_OUT.
SCRIPT = r"""
vim.cmd('filetype plugin on')
require('kelvo').setup({ cmd = { os.getenv('KELVO_LSP') } })
vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('KELVO_DOC')))
local out = { filetype = vim.bo.filetype, hover_key = vim.fn.maparg('K', 'n') }
vim.wait(15000, function() return #vim.diagnostic.get(0) >= 2 end, 50)
out.diagnostics = {}
for _, d in ipairs(vim.diagnostic.get(0)) do
  table.insert(out.diagnostics, { lnum = d.lnum, col = d.col, message = d.message,
                                  severity = d.severity })
end
local function ask(method, line, character)
  local params = { textDocument = vim.lsp.util.make_text_document_params(),
                   position = { line = line, character = character } }
  local answers = vim.lsp.buf_request_sync(0, method, params, 10000) or {}
  for _, a in pairs(answers) do
    if a.result ~= nil then return a.result end
  end
  return vim.NIL
end
out.hover = ask('textDocument/hover', 4, 8)
out.definition = ask('textDocument/definition', 5, 2)
-- The quick fix on the accented line, as vim.lsp.buf.code_action asks for it.
vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('KELVO_LETTRE')))
vim.wait(15000, function() return #vim.diagnostic.get(0) >= 2 end, 50)
out.actions = {}
for _, line in ipairs({ 2, 6 }) do
  local params = vim.lsp.util.make_range_params()
  params.range = { start = { line = line, character = 0 }, ['end'] = { line = line, character = 0 } }
  params.context = { diagnostics = vim.lsp.diagnostic.get_line_diagnostics(0, line) }
  local answers = vim.lsp.buf_request_sync(0, 'textDocument/codeAction', params, 10000) or {}
  for _, a in pairs(answers) do
    for _, action in ipairs(a.result or {}) do
      table.insert(out.actions, action.title)
      if action.edit then vim.lsp.util.apply_workspace_edit(action.edit, 'utf-16') end
    end
  end
end
out.fixed = vim.api.nvim_buf_get_lines(0, 2, 7, false)
local f = io.open(os.getenv('KELVO_OUT'), 'w')
f:write(vim.fn.json_encode(out))
f:close()
vim.cmd('qa!')
"""


def main():
    server = os.path.abspath(sys.argv[1])
    if shutil.which("nvim") is None:
        print("SKIP: nvim is not installed (./dev test installs the package neovim)")
        return 77
    work = tempfile.mkdtemp(prefix="kelvo-nvim-")
    try:
        doc = os.path.join(work, "letter.txt")
        with open(doc, "w") as f:
            f.write(DOC)
        lettre = os.path.join(work, "lettre.txt")
        with open(lettre, "w", encoding="utf-8") as f:
            f.write(LETTRE)
        script = os.path.join(work, "test.lua")
        with open(script, "w") as f:
            f.write(SCRIPT)
        out = os.path.join(work, "out.json")
        rtp = ",".join(os.path.join(ROOT, "editors", d) for d in ("vim", "nvim"))
        env = dict(os.environ, KELVO_LSP=server, KELVO_DOC=doc, KELVO_LETTRE=lettre, KELVO_OUT=out,
                   XDG_CONFIG_HOME=work, XDG_DATA_HOME=work, XDG_STATE_HOME=work, XDG_CACHE_HOME=work)
        subprocess.run(["nvim", "--headless", "-u", "NONE", "-i", "NONE", "--cmd", "set rtp^=" + rtp,
                        "-c", "luafile " + script], cwd=work, env=env, timeout=60,
                       stdin=subprocess.DEVNULL)
        with open(out) as f:
            got = json.load(f)
        return check(got, doc)
    finally:
        shutil.rmtree(work)


def check(got, doc):
    failures = []

    def expect(what, ok):
        if not ok:
            failures.append(what)

    expect("file type kelvo, got %r" % got["filetype"], got["filetype"] == "kelvo")
    expect("K mapped to the hover, got %r" % got["hover_key"], "vim.lsp.buf.hover" in got["hover_key"])
    places = sorted((d["lnum"], d["col"], d["message"].split(":")[0]) for d in got["diagnostics"])
    expect("diagnostics at their places, got %r" % places,
           places == [(4, 16, "string nobody is not defined"), (6, 0, "UNKNOWN COMMAND")])
    hover = got["hover"]
    expect("hover shows the string's value, got %r" % hover,
           isinstance(hover, dict) and "World" in hover["contents"]["value"])
    definition = got["definition"]
    if isinstance(definition, list):
        definition = definition[0] if definition else None
    expect("definition lands on the .DM line, got %r" % definition,
           isinstance(definition, dict) and definition["range"]["start"]["line"] == 0
           and definition["uri"].endswith("/letter.txt"))
    fixed = LETTRE.replace("pr\u00e9sidnet", "pr\u00e9sident").replace("S \u00e9t", " \u00e9t")
    expect("the quick fixes on the accented lines, got %r after %r" % (got["fixed"], got["actions"]),
           got["actions"] == ["Change to pr\u00e9sident", "Change to R\u00c9SUM\u00c9"]
           and got["fixed"] == fixed.splitlines()[2:7])
    for f in failures:
        print("FAIL: " + f)
    print("nvim: %d checks, %d failed" % (6, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
