#!/usr/bin/env python3
"""Checks the Vim syntax file against the scopes marked in the annotated sample.

The sample's assertion lines name TextMate scopes; each scope that has a Vim
counterpart in GROUPS must be among the syntax groups that Vim reports at the
marked columns (a scope after "-" must not be). Vim runs headless (vim -es).
"""
import os
import re
import sys
import tempfile

from vim_headless import HERE, SKIP, missing_vim, run_vim

# TextMate scope (without ".kelvo") -> the Vim groups that stand for it.
GROUPS = {
    "comment.line.double-dot": ["kelvoComment"],
    "comment.line.ignore": ["kelvoComment"],
    "comment.line.ignored": ["kelvoIgnored", "kelvoCodeRest", "kelvoCharRest"],
    "comment.line.semicolon": ["kelvoCodeComment"],
    "keyword.control.command": ["kelvoCommand"],
    "keyword.operator.sign": ["kelvoSign", "kelvoCodeSign"],
    "constant.numeric": ["kelvoNumber", "kelvoCodeSteps"],
    "constant.character.argument": ["kelvoCharArg", "kelvoCodeChar"],
    "punctuation.definition.delimiter": ["kelvoDelimiter"],
    "string.unquoted.title.left": ["kelvoTitleLeft"],
    "string.unquoted.title.centre": ["kelvoTitleCentre"],
    "string.unquoted.title.right": ["kelvoTitleRight"],
    "variable.language.page-number": ["kelvoTitlePage", "kelvoRegisterPage", "kelvoPageRef"],
    "variable.other.string": ["kelvoStringName"],
    "string.unquoted.string-text": ["kelvoStringText"],
    "variable.other.register": ["kelvoRegisterName"],
    "string.unquoted.filename": ["kelvoFileName"],
    "string.unquoted.message": ["kelvoMessage"],
    "variable.other.reference": ["kelvoReference"],
    "punctuation.definition.reference": ["kelvoReference", "kelvoPageRef"],
    "storage.type.base": ["kelvoBase"],
    "invalid.illegal.base": ["kelvoBadBase"],
    "constant.numeric.code": ["kelvoCode"],
    "invalid.illegal.code": ["kelvoCodeBad"],
    "punctuation.terminator.code": ["kelvoCodeEnd"],
    "punctuation.separator.continuation": ["kelvoContinue"],
    "entity.name.function.macro": ["kelvoMacroName"],
    "meta.macro.body": ["kelvoMacroBody"],
    "variable.parameter.argument": ["kelvoArgMarker"],
    "entity.name.section.diversion": ["kelvoDiversionName"],
    "meta.diversion.body": ["kelvoDiversionBody"],
    "entity.name.function.call": ["kelvoMacroCall"],
    "invalid.illegal.command": ["kelvoError"],
    "constant.character.escape.reference": ["kelvoLiteralRef"],
    "constant.character.escape.line-join": ["kelvoLineJoin"],
    "constant.character.control": ["kelvoControl"],
    "invalid.deprecated.control.unknown": ["kelvoControlUnknown"],
    "constant.character.translation": ["kelvoTranslation"],
}

CARETS = re.compile(r"^\.\.(\s*)(\^+)\s+(.*)$")
ARROW = re.compile(r"^\.\.\s*<(~*)(-+)\s+(.*)$")


def assertions(lines):
    """Yields (line number, [columns], wanted scopes, unwanted scopes), 1-based."""
    target = 0
    for number, line in enumerate(lines, 1):
        caret, arrow = CARETS.match(line), ARROW.match(line)
        if not caret and not arrow:
            if "SYNTAX TEST" not in line:
                target = number
            continue
        if caret:
            start = 2 + len(caret.group(1))
            columns = range(start, start + len(caret.group(2)))
            text = caret.group(3)
        else:
            start = len(arrow.group(1))
            columns = range(start, start + len(arrow.group(2)))
            text = arrow.group(3)
        wanted, _, unwanted = text.partition(" - ") if not text.startswith("- ") else ("", "", text[2:])
        yield target, [c + 1 for c in columns], wanted.split(), unwanted.split()


def vim_groups(sample, out):
    run_vim(["-c", "syntax on", "-c", "set filetype=kelvo", "-c", "let g:kelvo_out = '%s'" % out,
             "-c", "source " + os.path.join(HERE, "syntax_groups.vim"), "-c", "qa!", sample], check=True)
    groups = {}
    with open(out) as f:
        for row in f.read().splitlines():
            lnum, col, names = row.split("\t")
            groups[(int(lnum), int(col))] = set(names.split())
    return groups


def vim_names(scope):
    return GROUPS.get(scope[:-len(".kelvo")] if scope.endswith(".kelvo") else scope)


def main():
    if missing_vim():
        print(missing_vim())
        return SKIP
    sample = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "sample.kelvo")
    with open(sample) as f:
        lines = f.read().splitlines()
    with tempfile.TemporaryDirectory() as tmp:
        groups = vim_groups(sample, os.path.join(tmp, "groups.txt"))
    failures, checked = [], 0
    for lnum, columns, wanted, unwanted in assertions(lines):
        mapped = [(s, vim_names(s)) for s in wanted + unwanted if vim_names(s)]
        if not mapped:
            failures.append("%d: no Vim group stands for %s" % (lnum, " ".join(wanted + unwanted)))
            continue
        for col in columns:
            have = groups.get((lnum, col), set())
            checked += 1
            for scope in wanted:
                names = vim_names(scope)
                if names and not have.intersection(names):
                    failures.append("%d:%d: %s wanted, Vim has %s\n    %s" % (
                        lnum, col, "|".join(names), " ".join(sorted(have)) or "nothing", lines[lnum - 1]))
            for scope in unwanted:
                names = vim_names(scope)
                if names and have.intersection(names):
                    failures.append("%d:%d: %s not wanted\n    %s" % (lnum, col, "|".join(names), lines[lnum - 1]))
    for failure in failures:
        print(failure)
    print("%d positions checked, %d failures" % (checked, len(failures)))
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
