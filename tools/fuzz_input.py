#!/usr/bin/env python3
"""What the fuzz target makes of an input: the arguments that bytes 0 to 2
choose and the document of the bytes after them, as fuzz/kelvo_fuzz.cpp
takes them. fuzz/replay.py and tools/cases.py run inputs through kelvo so.
"""


def range_option(b):
    n, m = (b >> 2) & 7, ((b >> 2) & 7) + ((b >> 5) & 7)
    kind = b & 3
    if kind == 0:
        return []
    if kind == 1:
        return ["-O%d" % n]
    if kind == 2:
        return ["-o%d-%d" % (n, m)]
    return ["-O-%d" % m] if b & 4 else ["-O%d-" % m]


def arguments(b0, b1, b2):
    a = []
    if b0 & 1: a.append("-M")
    if b0 & 2: a.append("-S")
    a += range_option(b1)
    if b2 & 8: a.append("-")
    a.append("doc.txt")
    if b2 & 16: a.append("missing.txt")
    if b0 & 64: a.append("-f")
    if b2 & 4: a.append("DOC.TXT")
    for bit, opt in ((4, "-I"), (8, "-R"), (16, "-D"), (32, "-G"), (128, "-K")):
        if b0 & bit: a.append(opt)
    marks = [None, "+", "&out.lst", "+&out.lst"][b2 & 3]
    if marks: a.append(marks)
    return a


# The encoding and charset that the top three bits of byte 2 choose. Only
# the replay passes them: a comparison of two builds (tools/compare.py) takes
# the arguments alone, at the defaults.
ENCODINGS = [[], ["--encoding=utf-8"], ["--encoding=cp437"],
             ["--encoding=utf-8", "--charset=cp437"], ["--charset=iso-8859-1"],
             ["--encoding=iso-8859-15", "--charset=utf-8"],
             ["--encoding=utf-8", "--charset=windows-1252"],
             ["--encoding=cp850", "--charset=cp437"]]


def encoding_arguments(b2):
    return ENCODINGS[b2 >> 5]


def document(data):
    """The document of a fuzz input: bytes 3 on, each byte that reads as a slash
    made an underscore."""
    return bytes(0x5F if (c & 0x7F) == 0x2F else c for c in data[3:])
