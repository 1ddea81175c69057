"""A small client of kelvo-lsp over standard input and output, for the tests and the benchmark."""

import json
import os
import queue
import subprocess
import threading
import time


def uri_of(path):
    """The file: URI of an absolute path, escaped as the server writes it."""
    safe = set(b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/")
    return "file://" + "".join(chr(b) if b in safe else "%%%02X" % b for b in path.encode())


class Client:
    """Starts the server; reads its messages on a thread of their own."""

    def __init__(self, server, cwd=None, env=None, args=()):
        self.proc = subprocess.Popen([os.path.abspath(server)] + list(args), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, cwd=cwd, env=env)
        self.messages = queue.Queue()
        self.notes = []   # notifications seen while waiting for something else
        self.next_id = 0
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        out = self.proc.stdout
        while True:
            header = b""
            while not header.endswith(b"\r\n\r\n"):
                byte = out.read(1)
                if not byte:
                    self.messages.put(None)
                    return
                header += byte
            length = int(header.split(b"Content-Length:")[1].split(b"\r\n")[0])
            self.messages.put(json.loads(out.read(length)))

    def raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, message):
        body = json.dumps(dict(message, jsonrpc="2.0")).encode()
        self.raw(b"Content-Length: %d\r\n\r\n%s" % (len(body), body))

    def take(self, timeout=10):
        """The next message; None when the server has ended its output."""
        return self.messages.get(timeout=timeout)

    def answer(self, id_, timeout=10):
        """The response to request id_, keeping the notifications met on the way."""
        deadline = time.monotonic() + timeout
        while True:
            m = self.take(max(0.01, deadline - time.monotonic()))
            if m is None:
                raise EOFError("the server ended its output")
            if m.get("id") == id_ and "method" not in m:
                return m
            self.notes.append(m)

    def request(self, method, params=None, timeout=10):
        self.next_id += 1
        self.send({"id": self.next_id, "method": method, "params": params or {}})
        return self.answer(self.next_id, timeout)

    def result(self, method, params=None):
        m = self.request(method, params)
        if "error" in m:
            raise AssertionError("%s failed: %s" % (method, m["error"]))
        return m["result"]

    def notify(self, method, params=None):
        self.send({"method": method, "params": params or {}})

    def initialize(self, encodings=None, options=None):
        caps = {"general": {"positionEncodings": encodings}} if encodings else {}
        params = {"processId": os.getpid(), "rootUri": None, "capabilities": caps}
        if options is not None:
            params["initializationOptions"] = options
        result = self.result("initialize", params)
        self.notify("initialized")
        return result

    def diagnostics(self, uri, timeout=10):
        """The next diagnostics published for uri (those already met first)."""
        for i, m in enumerate(self.notes):
            if m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri:
                del self.notes[i]
                return m["params"]
        deadline = time.monotonic() + timeout
        while True:
            m = self.take(max(0.01, deadline - time.monotonic()))
            if m is None:
                raise EOFError("the server ended its output")
            if m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri:
                return m["params"]
            self.notes.append(m)

    def open(self, path, text, version=1):
        uri = uri_of(path)
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "kelvo", "version": version, "text": text}})
        return uri

    def change(self, uri, version, changes):
        self.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                               "contentChanges": changes})

    def rss_kib(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def close(self):
        """Shuts the server down; returns its exit status."""
        if self.proc.poll() is None:
            try:
                self.request("shutdown", timeout=5)
                self.notify("exit")
            except (EOFError, BrokenPipeError, queue.Empty):
                pass
        try:
            return self.proc.wait(timeout=10)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            self.reader.join(5)
            for pipe in (self.proc.stdin, self.proc.stdout):
                try:
                    pipe.close()
                except OSError:
                    pass
