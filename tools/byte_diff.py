#!/usr/bin/env python3
"""Shows where two byte strings differ: a unified diff of their lines with
control bytes made visible, and the first differing line marked."""

import difflib

MAX_DIFF_LINES = 60

NAMED = {9: "\\t", 10: "\\n", 13: "\\r", 8: "\\b", 12: "\\f", 26: "^Z", 92: "\\\\"}


def visible(chunk):
    out = []
    for b in chunk:
        if b in NAMED:
            out.append(NAMED[b])
        elif 32 <= b < 127:
            out.append(chr(b))
        else:
            out.append("<%02x>" % b)
    return "".join(out)


def split_keep(data):
    """Byte lines, each with its line feed; the last may lack one."""
    lines, start = [], 0
    for i, b in enumerate(data):
        if b == 10:
            lines.append(data[start:i + 1])
            start = i + 1
    if start < len(data):
        lines.append(data[start:])
    return lines


def first_difference(a, b):
    n = min(len(a), len(b))
    for i in range(n):
        if a[i] != b[i]:
            return i
    return n


def describe_offset(data, offset):
    line = data.count(b"\n", 0, offset) + 1
    column = offset - (data.rfind(b"\n", 0, offset) + 1)
    return line, column


def show_diff(label, expected, actual):
    off = first_difference(expected, actual)
    line, col = describe_offset(expected, off)
    print("=== %s differs: expected %d bytes, got %d bytes; first difference at byte "
          "offset %d (line %d, byte %d of that line)" % (label, len(expected), len(actual),
                                                        off, line, col))
    exp_lines = split_keep(expected)
    act_lines = split_keep(actual)
    shown = 0
    for d in difflib.unified_diff([visible(x) for x in exp_lines],
                                  [visible(x) for x in act_lines],
                                  "expected", "actual", lineterm="", n=2):
        print(d)
        shown += 1
        if shown >= MAX_DIFF_LINES:
            print("... (diff cut)")
            break
    exp_line = exp_lines[line - 1] if line - 1 < len(exp_lines) else b""
    act_line = act_lines[line - 1] if line - 1 < len(act_lines) else b""
    e, a = visible(exp_line[:col]), visible(act_line[:col])
    if e == a:
        print("first differing line %d:" % line)
        print("  expected: " + visible(exp_line))
        print("  actual:   " + visible(act_line))
        print("            " + " " * len(e) + "^")
