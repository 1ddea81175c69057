#!/usr/bin/env python3
"""Checks that every program, manual page and the package say one version.

  version_test.py VERSION MAN_DIR CHANGELOG PROGRAM...

Each program's --version must print "<its name> VERSION", each page of
MAN_DIR must name "KELVO VERSION" in its .TH line, and the newest entry of
the Debian changelog must be of that upstream version. A program given as
an empty argument (one that is not built) is left out.
"""
import os
import re
import subprocess
import sys


def version_errors(version, program):
    if not program:
        return []
    name = os.path.basename(program)
    out = subprocess.run([program, "--version"], stdout=subprocess.PIPE,
                         stdin=subprocess.DEVNULL, timeout=30).stdout.decode()
    want = "%s %s\n" % (name, version)
    return [] if out == want else ["%s --version printed %r, not %r" % (name, out, want)]


def page_errors(version, folder):
    errors, pages = [], sorted(p for p in os.listdir(folder) if p.endswith(".1"))
    for page in pages:
        with open(os.path.join(folder, page), encoding="utf-8") as f:
            head = next((line for line in f if line.startswith(".TH ")), "")
        if '"KELVO %s"' % version not in head:
            errors.append("%s: the .TH line %r does not name KELVO %s" % (page, head, version))
    return errors if pages else ["no manual page in " + folder]


def changelog_errors(version, changelog):
    with open(changelog, encoding="utf-8") as f:
        m = re.match(r"\S+ \(([^)]*)\)", f.readline())
    upstream = m and re.sub(r"-[^-]*$", "", m.group(1).split(":")[-1])
    if upstream == version:
        return []
    return ["%s: the newest entry is of %r, not %s" % (changelog, upstream, version)]


def main(argv):
    version, man, changelog, programs = argv[1], argv[2], argv[3], argv[4:]
    errors = page_errors(version, man)
    if os.path.exists(changelog):
        errors += changelog_errors(version, changelog)
    for program in programs:
        errors += version_errors(version, program)
    for e in errors:
        print("FAIL: " + e)
    if not errors:
        print("version %s: every program, page and the package agree" % version)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
