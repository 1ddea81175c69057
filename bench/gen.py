#!/usr/bin/env python3
"""Writes a large source document for the benchmark, the same bytes for the same seed.

  gen.py KIND <megabytes> <output file> [--seed N]

plain: filled paragraphs of ordinary words, with sentence ends and a blank
       line between paragraphs.
rich:  the same kind of text on small pages with headers and footers that
       carry page numbers, macros with arguments, strings and registers
       referenced in the text, centred lines, temporary indents, underline,
       overstrike and raised-text control pairs, translations and
       fractional line feeds.

The derived kinds are the plain document with its words changed, in UTF-8;
each has an ASCII twin with as many characters on every line, so that the
two take the same filling and differ only in the bytes of the characters:

greek:        every word in Cyrillic or Greek letters (two-byte characters),
              letter for letter; its twin is plain.
quotes:       curly quotes around one word in five and a dash behind one in
              seven (three-byte characters); its twin is quotes-ascii, with
              straight quotes and a hyphen.
accented:     one letter of every fifth word made a letter beyond ASCII
              (e.g. a letter with an acute accent or a cedilla); its twin is plain.
"""

import argparse
import random

WORDS = (
    "the of and to in a is that for it as was with be by on not he this are or his "
    "from at which but have an they you were her she there been one all we their "
    "has would when if so no will more can out some time other about what into "
    "only new them these two may first any like now my such make over our even "
    "most after also made many did must before back through years where much your "
    "way well down should because each just those people how too little state good "
    "very world still own see men work long get here between both life being under "
    "never day same another know while last might us great old year off come since "
    "against go came right used take three printer paper margin page line column "
    "justified filled header footer register string macro document formatter"
).split()

LINE_WIDTH = 72

# Letter for letter: the Latin letters a to z in Cyrillic and in Greek.
CYRILLIC = dict(zip("abcdefghijklmnopqrstuvwxyz", "абцдефгхийклмнопярстужвьыз"))
GREEK = dict(zip("abcdefghijklmnopqrstuvwxyz", "αβψδεφγηιξκλμνοπάρστθωςχυζ"))
ACCENTS = {"a": "à", "e": "é", "i": "î", "o": "ö", "u": "ü", "c": "ç", "n": "ñ"}


def sentence(rnd, extra=None):
    n = rnd.randint(5, 18)
    words = rnd.choices(WORDS, k=n)
    if extra:
        for _ in range(rnd.randint(0, 2)):
            words[rnd.randrange(n)] = extra(rnd)
    words[0] = words[0][0].upper() + words[0][1:]
    if n > 8 and rnd.random() < 0.4:
        words[n // 2] += ","
    return " ".join(words) + rnd.choice(".....!?")


def wrap(text):
    """Source lines of at most LINE_WIDTH characters (whole words)."""
    lines, line = [], ""
    for word in text.split(" "):
        if line and len(line) + 1 + len(word) > LINE_WIDTH:
            lines.append(line)
            line = word
        else:
            line = word if not line else line + " " + word
    if line:
        lines.append(line)
    return "\n".join(lines) + "\n"


def paragraph(rnd, extra=None):
    return wrap(" ".join(sentence(rnd, extra) for _ in range(rnd.randint(3, 9))))


RICH_PREAMBLE = """\
.PL 30
.M1 2
.M2 1
.M3 1
.M4 2
.RM 65
.RG ch 1
.DS /co/Kelvo Benchmark Works/
.DS /ed/second edition/
.HE /Chapter \\ch\\//page #/
.EF /\\co\\//- # -/
.OF /- # -//\\ed\\/
.TR @ H 40 .
.TR % D 37 .
.PC E H 1B 45 .
.PC F H 1B 46 .
.FR 2 H 1B 4A 12 .
.WH D 10 .
.DM HD
.NE 6
.SP 2
.CE
$1 $2 $0
.SP
.RG ch +1
.EM
.DM PP
.SP
.TI $1
.EM
"""


def rich_word(rnd):
    k = rnd.randrange(9)
    w = rnd.choice(WORDS)
    return [
        "^U" + w + "^u",
        w + "^H_",
        "x^+2^-",
        "^B" + w + "^b",
        "~@" + w,
        "\\co\\",
        "\\ch\\",
        "^E" + w + "^F",
        w + "~%",
    ][k]


def rich_block(rnd, n):
    out = []
    if n % 12 == 0:
        out.append(".HD Part %d /%s/\n" % (n // 12 + 1, rnd.choice(WORDS)))
    kind = rnd.randrange(10)
    if kind == 0:
        out.append(".CE 2\n%s\n%s\n" % (sentence(rnd), "page \\#\\ of \\co\\"))
    elif kind == 1:
        out.append(".IN 5\n" + paragraph(rnd, rich_word) + ".IN 0\n")
    else:
        out.append(".PP %d\n" % rnd.choice((0, 3, 5, 8)))
        out.append(paragraph(rnd, rich_word))
    return "".join(out)


def letters(word, table):
    return "".join(table.get(ch.lower(), ch).upper() if ch.isupper() else table.get(ch, ch)
                   for ch in word)


class Derive:
    """Changes the words of plain blocks for a derived kind, counting words across blocks."""

    def __init__(self, kind):
        self.kind, self.count = kind, 0

    def word(self, w):
        self.count += 1
        n = self.count
        if self.kind == "greek":
            return letters(w, CYRILLIC if n % 2 else GREEK)
        if self.kind == "accented":
            k = next((j for j, ch in enumerate(w) if ch in ACCENTS), -1) if n % 5 == 0 else -1
            return w if k < 0 else w[:k] + ACCENTS[w[k]] + w[k + 1:]
        curly = self.kind == "quotes"
        if n % 5 == 0 and w:
            w = ("\u201c%s\u201d" if curly else '"%s"') % w
        if n % 7 == 0 and w:
            w += " \u2014" if curly else " -"
        return w

    def block(self, text):
        if self.kind == "plain":
            return text
        return "".join(" ".join(self.word(w) for w in line.split(" ")) + "\n"
                       for line in text.splitlines())


def generate(kind, megabytes, path, seed):
    rnd = random.Random(seed)
    target = int(megabytes * 1_000_000)
    size = 0
    derive = Derive(kind)
    with open(path, "w", encoding="ascii" if kind in ("plain", "rich") else "utf-8",
              newline="\n") as f:
        if kind == "rich":
            f.write(RICH_PREAMBLE)
            size += len(RICH_PREAMBLE)
        n = 0
        while size < target:
            block = rich_block(rnd, n) if kind == "rich" else derive.block(paragraph(rnd) + "\n")
            f.write(block)
            size += len(block)
            n += 1


KINDS = ("plain", "rich", "greek", "quotes", "quotes-ascii", "accented")


def main():
    p = argparse.ArgumentParser(description="benchmark document generator")
    p.add_argument("kind", choices=KINDS)
    p.add_argument("megabytes", type=float)
    p.add_argument("output")
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()
    generate(a.kind, a.megabytes, a.output, a.seed)


if __name__ == "__main__":
    main()
