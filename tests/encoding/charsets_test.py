#!/usr/bin/env python3
"""A table of UTF-8 sources through kelvo, at each charset and to each destination.

  tests/encoding/charsets_test.py <kelvo binary>

Each case is a source line (after a declaration and a page set-up) and the
characters it prints; each runs at --charset=utf-8, cp437 and iso-8859-1, to
an output file, the console and the printer (KELVO_PRINTER). The printed line
must be those characters in the charset, "?" for each one the charset lacks,
and the messages must name each such character once, in order.
"""

import os
import subprocess
import sys
import tempfile

HEAD = ".. coding: utf-8\n.M1 0\n.M2 0\n.M3 0\n.M4 0\n.PL 3\n.IN 0\n.NF\n"

# (what, the source line's bytes, the characters it prints)
CASES = [
    ("accents", "café Köln naïve ½".encode(), "café Köln naïve ½"),
    ("em dash", "a — b".encode(), "a — b"),
    ("curly quotes", "“x” ‘y’".encode(), "“x” ‘y’"),
    ("ellipsis", "wait…".encode(), "wait…"),
    ("combining mark", b"cafe\xcc\x81", "café"),
    ("wide", "中文".encode(), "中文"),
    ("control", b"x\xc2\x85y", "x\u0085y"),
    ("invalid", b"a\xc3(b", "a\ufffd(b"),
    ("overlong", b"a\xc0\xafb", "a\ufffd\ufffdb"),
]
CHARSETS = ["utf-8", "cp437", "iso-8859-1"]
DESTINATIONS = ["file", "console", "printer"]


def expected(text, charset):
    """The bytes of text in charset, and the characters it lacks, once each, in order."""
    out, missing = b"", []
    for ch in text:
        try:
            out += ch.encode(charset)
        except UnicodeEncodeError:
            out += b"?"
            if ch not in missing:
                missing.append(ch)
    return out, missing


def message(ch, charset):
    """What kelvo says of a character that charset lacks: a control by its number alone."""
    if ch.isprintable():
        return "No character %s (U+%04X) in %s; printed as ?" % (ch, ord(ch), charset)
    return "No character U+%04X in %s; printed as ?" % (ord(ch), charset)


def printed_line(data):
    """The first line of output that holds anything but line ends and form feeds."""
    for line in data.replace(b"\r", b"").split(b"\n"):
        if line.strip(b"\x0c\x1a"):
            return line
    return b""


def run(kelvo, source, charset, dest):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "doc.txt"), "wb") as f:
            f.write(HEAD.encode() + source + b"\n")
        env = {"PATH": os.environ.get("PATH", ""), "LANG": "C",
               "KELVO_PRINTER": os.path.join(work, "lp.out")}
        marks = {"file": ["&out.txt"], "console": [], "printer": [")"]}[dest]
        p = subprocess.run([kelvo, "--charset=" + charset, "doc.txt"] + marks, cwd=work, env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        name = {"file": "out.txt", "printer": "lp.out"}.get(dest)
        data = p.stdout if name is None else open(os.path.join(work, name), "rb").read()
        return p.returncode, printed_line(data), p.stderr.decode("utf-8", "replace")


def main(argv):
    kelvo = os.path.abspath(argv[1])
    failures = 0
    for what, source, text in CASES:
        for charset in CHARSETS:
            want, missing = expected(text, charset)
            messages = [message(c, charset) for c in missing]
            for dest in DESTINATIONS:
                status, line, err = run(kelvo, source, charset, dest)
                told = [l for l in err.split("\n") if l.startswith("No character")]
                if status != 0 or line != want or told != messages:
                    failures += 1
                    print("FAIL %s, %s, %s: status %d\n  printed  %r\n  expected %r\n"
                          "  told     %r\n  expected %r"
                          % (what, charset, dest, status, line, want, told, messages))
    count = len(CASES) * len(CHARSETS) * len(DESTINATIONS)
    print("charsets: %d of %d runs as expected" % (count - failures, count))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
