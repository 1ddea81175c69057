#!/usr/bin/env python3
"""10,000 random edits to one document, in the shapes of the fuzz corpus, with
requests between them: the server answers every request, publishes the
diagnostics of the last state, and its memory stays flat. Then 1,000
messages with parameters of random shapes: every request is answered.

    soak_test.py KELVO_LSP [EDITS] [--no-memory]

--no-memory leaves the memory out (a build with the sanitizers, whose
allocator holds freed memory back on purpose).
"""

import os
import random
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from lsp_client import Client  # noqa: E402

EDITS = 10000
REQUEST_EVERY = 10         # edits between two requests
DOC_MAX = 16384            # characters: a longer document loses a random half
WARM_UP = EDITS // 5       # edits before the memory is first measured
GROWTH_KIB = 4096          # the most the resident memory may grow after the warm-up
ODD_MESSAGES = 1000        # messages with parameters of random shapes, after the edits
METHODS = ["textDocument/hover", "textDocument/definition", "textDocument/references",
           "textDocument/completion", "textDocument/documentSymbol", "textDocument/codeAction"]


def snippets():
    """Pieces of the fuzz corpus's documents (past their three option bytes), as text."""
    folder = os.path.join(ROOT, "fuzz", "corpus")
    pieces = []
    for name in sorted(os.listdir(folder))[:400]:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()[3:3 + 2000]
        lines = data.decode("latin-1").splitlines(keepends=True)
        for i in range(0, len(lines), 3):
            pieces.append("".join(lines[i:i + 3]))
    return [p for p in pieces if p]


def position(text, offset):
    """The UTF-16 position of a character offset (the corpus as Latin-1 stays in the BMP)."""
    line = text.count("\n", 0, offset)
    return {"line": line, "character": offset - (text.rfind("\n", 0, offset) + 1)}


def edit(rng, text, pieces):
    """One random change: insert a piece, delete a stretch, or replace one with a piece."""
    a = rng.randrange(len(text) + 1)
    b = min(len(text), a + rng.choice([0, 0, 1, 5, 40, 300]))
    if len(text) > DOC_MAX:
        a, b = 0, len(text) // 2
    new = rng.choice(pieces) if rng.random() < 0.6 else ""
    change = {"range": {"start": position(text, a), "end": position(text, b)}, "text": new}
    return text[:a] + new + text[b:], change


def request_params(rng, uri, text, method):
    at = position(text, rng.randrange(len(text) + 1))
    params = {"textDocument": {"uri": uri}, "position": at}
    if method == "textDocument/references":
        params["context"] = {"includeDeclaration": True}
    if method == "textDocument/codeAction":
        params = {"textDocument": {"uri": uri}, "range": {"start": at, "end": at},
                  "context": {"diagnostics": []}}
    return params


KEYS = ["textDocument", "uri", "position", "line", "character", "range", "start", "end", "text",
        "contentChanges", "context", "diagnostics", "version", "settings", "kelvo", "code",
        "message", "data", "includeDeclaration"]
ALL_METHODS = METHODS + ["initialize", "textDocument/didOpen", "textDocument/didChange",
                         "textDocument/didClose", "workspace/didChangeConfiguration", "$/cancelRequest"]


def shape(rng, uri, depth=0):
    """A random JSON value made of the protocol's keys and odd values."""
    r = rng.random()
    if depth < 3 and r < 0.35:
        return {k: shape(rng, uri, depth + 1) for k in rng.sample(KEYS, rng.randint(0, 5))}
    if depth < 3 and r < 0.45:
        return [shape(rng, uri, depth + 1) for _ in range(rng.randint(0, 3))]
    return rng.choice([None, True, 0, -1, 2 ** 40, 1.5, -1e300, "", "x", uri, "untitled:y", [], {}])


def odd_messages(client, rng, uri, count):
    """Messages of random shapes; the failures: requests left unanswered."""
    failures = []
    for _ in range(count):
        method = rng.choice(ALL_METHODS)
        params = shape(rng, uri)
        if "/did" in method or method.startswith("$"):
            client.notify(method, params)
            continue
        answer = client.request(method, params, timeout=30)
        if "result" not in answer and "error" not in answer:
            failures.append("%s got %s" % (method, answer))
        client.notes.clear()
    return failures


def main():
    args = [a for a in sys.argv[1:] if a != "--no-memory"]
    measure = "--no-memory" not in sys.argv
    server = args[0]
    edits = int(args[1]) if len(args) > 1 else EDITS
    rng = random.Random(25)
    pieces = snippets()
    work = tempfile.mkdtemp(prefix="kelvo-soak-")
    client = Client(server, cwd=work)
    failures = []
    try:
        client.initialize()
        text = "".join(rng.choice(pieces) for _ in range(20))
        uri = client.open(os.path.join(work, "soak.txt"), text)
        warm = None
        published = 0   # the latest version whose diagnostics came
        for n in range(1, edits + 1):
            text, change = edit(rng, text, pieces)
            client.change(uri, n + 1, [change])
            if n % REQUEST_EVERY == 0:
                method = rng.choice(METHODS)
                answer = client.request(method, request_params(rng, uri, text, method), timeout=30)
                if "result" not in answer:
                    failures.append("edit %d: %s answered %s" % (n, method, answer.get("error")))
                published = max([published] + [m["params"].get("version", 0) for m in client.notes
                                                if m.get("method") == "textDocument/publishDiagnostics"])
                client.notes.clear()
            if n == WARM_UP:
                warm = client.rss_kib()
        while published != edits + 1:
            published = client.diagnostics(uri, timeout=30).get("version")
        end = client.rss_kib()
        print("soak: %d edits, %d requests, then %d odd messages; resident memory %d KiB after %d edits, %d KiB at the end%s"
              % (edits, edits // REQUEST_EVERY, ODD_MESSAGES, warm, WARM_UP, end,
                 "" if measure else " (not checked: sanitizers)"))
        if measure and end - warm > GROWTH_KIB:
            failures.append("memory grew by %d KiB" % (end - warm))
        failures += odd_messages(client, rng, uri, ODD_MESSAGES)
        if client.close() != 0:
            failures.append("the server did not end cleanly")
    finally:
        shutil.rmtree(work)
    for f in failures[:20]:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
