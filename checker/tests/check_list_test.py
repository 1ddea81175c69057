#!/usr/bin/env python3
"""Holds every list of kelvo-check's checks to `kelvo-check --list-checks`.

  check_list_test.py <kelvo-check binary>

The man page's CHECKS section, the README's table, the bash and zsh
completion and the VS Code problem matcher (whose pattern must read every
name) name the same checks, in the same order where they list them.
"""

import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def man_page_checks():
    page = read("docs/kelvo-check.1")
    section = page.split("\n.SH CHECKS\n", 1)[1].split("\n.SH ", 1)[0]
    return [m.replace("\\-", "-") for m in re.findall(r"^\.TP\n\.B (\S+)$", section, re.M)]


def readme_checks():
    part = read("README.md").split("Its own checks, each silenced with", 1)[1]
    table = part.split("\n\n", 2)[1]
    return re.findall(r"^\| `([a-z-]+)` \|", table, re.M)


def shell_list(path, variable):
    return re.search(r"^\s*%s=\(([^)]*)\)" % variable, read(path), re.M).group(1).split()


def main(argv):
    listed = subprocess.run([argv[1], "--list-checks"], stdout=subprocess.PIPE, check=True,
                            timeout=30).stdout.decode().splitlines()
    names = [line.split()[0] for line in listed]
    failures = []
    if not names or any(len(line.split(None, 1)) != 2 for line in listed):
        failures.append("--list-checks: every line a name and what it finds: %r" % listed)
    for what, got in (("man page", man_page_checks()), ("README", readme_checks()),
                      ("bash completion", shell_list("editors/completion/kelvo.bash",
                                                     "_kelvo_checks")),
                      ("zsh completion", shell_list("editors/completion/_kelvo", "checks"))):
        if got != names:
            failures.append("%s lists %s, not %s" % (what, got, names))
    matcher = json.loads(read("editors/vscode/package.json"))["contributes"]["problemMatchers"][0]
    pattern = re.compile(matcher["pattern"]["regexp"])
    for name in names:
        m = pattern.match("doc.txt:3:1: warning: some text [%s]" % name)
        if not m or m.group(6) != name:
            failures.append("the VS Code problem matcher does not read the check %s" % name)
    for f in failures:
        print("FAIL " + f)
    print("check lists: %s" % ("%d failed" % len(failures) if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
