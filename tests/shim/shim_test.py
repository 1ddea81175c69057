#!/usr/bin/env python3
"""Runs kelvo with the fault-injection shim and checks what it does then.

  shim_test.py <kelvo binary> <shim library> short-reads|read-error|console|closed-fds

short-reads  every end-to-end case and every fuzz input (fuzz/corpus, and
             build-fuzz/corpus and corpus-large when there) run with read() giving 1 to
             7 bytes at a time: output, messages, files and exit status are
             those of whole reads
read-error   a source whose read fails part-way: a message naming it, exit
             status 1, what was read is formatted and the run goes on
console      standard output that is not always ready (EAGAIN, short writes)
             and a real non-blocking pipe read slowly lose nothing; a console
             or printer that fails to write ends the run with a message
closed-fds   standard descriptors closed by the parent are not taken by the
             files kelvo opens (the shim is not needed here)
full-disk    a full disk while the output file or a diversion onto a file being
             read is written beside: the output file keeps what was written,
             the diversion's file its old text, and nothing is left beside
held-writes  a file written beside, whose blocks go out several at a time, still
             writes each block before anything else shows: a full disk stops the
             run where a block-sized buffer would have noticed it (before the
             messages and the next file that come later), and a read of the file
             through /proc/self/fd sees the blocks written by then
signals      SIGINT, SIGTERM and SIGHUP while kelvo waits (at a prompt, at the
             page pause on a terminal) remove the files written beside a
             diversion, the output file and the printer's file, leave the old
             files as they were and end kelvo by that signal (no shim either)
"""

import concurrent.futures
import fcntl
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import cases  # noqa: E402
import compare  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL " + what)


def shim_env(shim, extra):
    env = {"LD_PRELOAD": shim}
    # A sanitizer runtime would insist on coming first.
    asan = os.environ.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    env.update(extra)
    return env


def with_env(case, extra):
    base = case.env

    def env(work):
        e = base(work) if base else cases.clean_env(work)
        e.update(extra)
        return e

    return cases.Case(case.name, case.setup, case.args, env=env, stdin=case.stdin)


def short_reads(kelvo, shim):
    corpora = [os.path.join(ROOT, "fuzz", "corpus"), os.path.join(ROOT, "build-fuzz", "corpus"),
               os.path.join(ROOT, "build-fuzz", "corpus-large")]
    todo = cases.fixture_cases() + cases.corpus_cases(corpora)
    extra = shim_env(shim, {"KELVO_SHIM_READ_MAX": "7"})

    def one(case):
        whole = compare.run_one(kelvo, case)
        short = compare.run_one(kelvo, with_env(case, extra))
        return case, compare.differences(whole, short)

    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
        for case, diffs in pool.map(one, todo):
            check(not diffs, "%s differs with short reads: %s"
                  % (case.name, ", ".join(d[0] for d in diffs)))
    print("short reads: %d cases" % len(todo))


def run(kelvo, args, work, env=None, stdout=subprocess.PIPE):
    e = cases.clean_env(work, env)
    return subprocess.run([kelvo] + args, cwd=work, env=e, stdin=subprocess.DEVNULL,
                          stdout=stdout, stderr=subprocess.PIPE, timeout=60)


def long_document(path, paragraphs):
    with open(path, "w") as f:
        for i in range(paragraphs):
            f.write("Paragraph %d of a long source, filled and justified as usual.\n" % i)
            f.write("It goes on for a few more words so that lines are filled.\n\n")


def read_error(kelvo, shim):
    with tempfile.TemporaryDirectory(prefix="kelvo-shim-") as work:
        long_document(os.path.join(work, "big.txt"), 2000)
        with open(os.path.join(work, "big.txt"), "rb") as f:
            head = f.read(16384)
        with open(os.path.join(work, "head.txt"), "wb") as f:
            f.write(head)
        with open(os.path.join(work, "after.txt"), "w") as f:
            f.write("Read after the failing file.\n")
        with open(os.path.join(work, "incl.txt"), "w") as f:
            f.write("Before.\n.SO big.txt\nAfter the included file.\n")
        env = shim_env(shim, {"KELVO_SHIM_EIO_FILE": "/big.txt", "KELVO_SHIM_EIO_AFTER": "16384"})
        message = b"Read error on <%s>: Input/output error\n"

        got = run(kelvo, ["big.txt", "after.txt"], work, env)
        want = run(kelvo, ["head.txt", "after.txt"], work)
        check(got.returncode == 1, "read error: exit status %d, not 1" % got.returncode)
        check(got.stdout == want.stdout,
              "read error: the bytes read are not formatted as a whole file")
        done = message % b"big.txt" + b"Done processing <big.txt>"
        check(got.stderr == want.stderr.replace(b"<head.txt>\n", b"<big.txt>\n", 1)
              .replace(b"Done processing <head.txt>", done),
              "read error: messages %r" % got.stderr[-300:])

        got = run(kelvo, ["incl.txt"], work, env)
        check(got.returncode == 1,
              "read error in an included file: exit status %d" % got.returncode)
        check((message % b"BIG.TXT") in got.stderr and b"After the included" in got.stdout,
              "read error in an included file: %r" % got.stderr[-300:])


def console(kelvo, shim):
    with tempfile.TemporaryDirectory(prefix="kelvo-shim-") as work:
        long_document(os.path.join(work, "doc.txt"), 3000)
        want = run(kelvo, ["doc.txt"], work)
        got = run(kelvo, ["doc.txt"], work, shim_env(shim, {"KELVO_SHIM_EAGAIN": "5"}))
        check(got.returncode == 0 and got.stdout == want.stdout,
              "console with EAGAIN and short writes: status %d, %d of %d bytes"
              % (got.returncode, len(got.stdout), len(want.stdout)))
        got = slow_nonblocking_pipe(kelvo, work)
        check(got == want.stdout, "non-blocking pipe read slowly: %d of %d bytes"
              % (len(got), len(want.stdout)))
        write_errors(kelvo, work)


def run_closing(kelvo, args, work, fds, stdin=b""):
    """Runs kelvo with the descriptors fds closed; returns (stdout, files)."""
    out_path = os.path.join(work, "stdout.bin")
    with open(out_path, "wb") as out:
        p = subprocess.Popen([kelvo] + args, cwd=work, env=cases.clean_env(work),
                             stdin=subprocess.PIPE, stdout=out, stderr=subprocess.DEVNULL,
                             preexec_fn=lambda: [os.close(fd) for fd in fds])
        p.communicate(stdin, timeout=60)
    with open(out_path, "rb") as f:
        stdout = f.read()
    os.remove(out_path)
    files = {n: open(os.path.join(work, n), "rb").read() for n in sorted(os.listdir(work))}
    return p.returncode, stdout, files


def closed_fds(kelvo, _shim):
    with tempfile.TemporaryDirectory(prefix="kelvo-fds-") as work:
        long_document(os.path.join(work, "doc.txt"), 300)
        with open(os.path.join(work, "ask.txt"), "w") as f:
            f.write("Answer: \\who\\.\n" + "The rest of the source.\n" * 1000)
        base = run_closing(kelvo, ["doc.txt", "&out.lst"], work, [])
        got = run_closing(kelvo, ["doc.txt", "&out.lst"], work, [2])
        check(got == base, "standard error closed: the output file differs")
        got = run_closing(kelvo, ["doc.txt", "+&out.lst"], work, [1])
        check(got[0] == 1 and got[2]["out.lst"] != base[2]["out.lst"] * 2
              and base[2]["out.lst"].startswith(got[2]["out.lst"][:-1]),
              "standard output closed: status %d, out.lst %d bytes"
              % (got[0], len(got[2]["out.lst"])))
        for args in (["-S", "doc.txt"], ["ask.txt"]):
            base = run_closing(kelvo, args, work, [])
            got = run_closing(kelvo, args, work, [0])
            check(got == base, "standard input closed: %s reads the source" % " ".join(args))


def write_errors(kelvo, work):
    runs = (
        (["doc.txt"], {}, "full", b"Console output error: No space left on device\n"),
        (["doc.txt"], {}, "closed", b"Console output error: Bad file descriptor\n"),
        (["doc.txt", ")"], {"KELVO_PRINTER": "/dev/full"}, "null",
         b"Printer output error </dev/full>: No space left on device\n"),
    )
    for args, env, stdout, message in runs:
        out = {"full": open("/dev/full", "wb"), "null": subprocess.DEVNULL}.get(stdout)
        close = (lambda: os.close(1)) if stdout == "closed" else None
        p = subprocess.run([kelvo] + args, cwd=work, env=cases.clean_env(work, env),
                           stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE,
                           preexec_fn=close, timeout=60)
        check(p.returncode == 1 and p.stderr.endswith(message),
              "write error (%s %s): status %d, %r" % (" ".join(args), stdout, p.returncode,
                                                     p.stderr[-120:]))


def slow_nonblocking_pipe(kelvo, work):
    r, w = os.pipe()
    flags = fcntl.fcntl(w, fcntl.F_GETFL)
    fcntl.fcntl(w, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    p = subprocess.Popen([kelvo, "doc.txt"], cwd=work, env=cases.clean_env(work),
                         stdin=subprocess.DEVNULL, stdout=w, stderr=subprocess.DEVNULL)
    os.close(w)
    chunks = []
    while True:
        data = os.read(r, 4096)
        if not data:
            break
        chunks.append(data)
        time.sleep(0.0005)
    os.close(r)
    p.wait(timeout=60)
    return b"".join(chunks)


def full_disk(kelvo, shim):
    env = shim_env(shim, {"KELVO_SHIM_FULL_AFTER": "8192"})
    with tempfile.TemporaryDirectory(prefix="kelvo-shim-") as work:
        long_document(os.path.join(work, "doc.txt"), 300)
        with open(os.path.join(work, "out.lst"), "wb") as f:
            f.write(b"old\n")
        run(kelvo, ["doc.txt", "&whole.lst"], work)
        with open(os.path.join(work, "whole.lst"), "rb") as f:
            whole = f.read()
        os.remove(os.path.join(work, "whole.lst"))
        got = run(kelvo, ["doc.txt", "&out.lst"], work, env)
        with open(os.path.join(work, "out.lst"), "rb") as f:
            out = f.read()
        check(got.returncode == 1 and got.stderr.endswith(b"File output error; disk full?\n"),
              "full disk, output file: status %d, %r" % (got.returncode, got.stderr[-80:]))
        check(sorted(os.listdir(work)) == ["doc.txt", "out.lst"] and len(out) >= 8192
              and len(out) < len(whole) and whole.startswith(out),
              "full disk, output file: %d bytes kept, folder %s" % (len(out), os.listdir(work)))
        lines = "".join("Diverted line %d.\n" % i for i in range(1000))
        source = ".DI self.txt\n" + lines + ".ED\nRead on.\n"
        with open(os.path.join(work, "self.txt"), "w") as f:
            f.write(source)
        got = run(kelvo, ["self.txt"], work, env)
        with open(os.path.join(work, "self.txt")) as f:
            kept = f.read()
        check(got.returncode == 1 and got.stderr.endswith(b"closing SELF.TXT ****bad close****\n")
              and kept == source and "kelvo-" not in " ".join(os.listdir(work)),
              "full disk, diversion: status %d, %r, old text kept %s"
              % (got.returncode, got.stderr[-80:], kept == source))


def block_size(work):
    """The size of the blocks in which kelvo writes a file in the folder work."""
    return min(os.stat(work).st_blksize, 8192)


SIGN_ON_LINES = 3


def full_disk_between_files(kelvo, shim):
    """A full disk while the first of two sources is written: the run ends there."""
    with tempfile.TemporaryDirectory(prefix="kelvo-shim-") as work:
        with open(os.path.join(work, "a.txt"), "w") as f:
            f.write(".XQ early\n")
            for i in range(1200):
                f.write("Paragraph %d of a long source, filled and justified as usual.\n\n" % i)
            f.write(".XQ late\n" + "The last words of the first file.\n")
        with open(os.path.join(work, "b.txt"), "w") as f:
            f.write("The second file.\n")
        whole = run(kelvo, ["a.txt", "b.txt", "&whole.lst"], work)
        with open(os.path.join(work, "whole.lst"), "rb") as f:
            out_whole = f.read()
        os.remove(os.path.join(work, "whole.lst"))
        lines = whole.stderr.splitlines(keepends=True)
        early = b"".join(lines[:SIGN_ON_LINES + 3])   # up to the message of .XQ early
        last_block = (len(out_whole) - 1) // block_size(work) * block_size(work)
        # Within the first file (the last one beyond a first large buffer): the
        # run stops at once; in the last block, written at the close: it ends
        # as it would, with the message of the close.
        table = [(0, early), (5000, early), (40000, early), (70000, early),
                 (last_block, whole.stderr + b"File output error; disk full?\n")]
        check(len(out_whole) > 100000 and b"late" in whole.stderr, "held writes: a long output")
        for full, want in table:
            got = run(kelvo, ["a.txt", "b.txt", "&out.lst"], work,
                      shim_env(shim, {"KELVO_SHIM_FULL_AFTER": str(full)}))
            with open(os.path.join(work, "out.lst"), "rb") as f:
                out = f.read()
            if full != last_block:
                want += b"File output error; disk full?\n"
            check(got.returncode == 1 and got.stderr == want and out == out_whole[:full]
                  and sorted(os.listdir(work)) == ["a.txt", "b.txt", "out.lst"],
                  "held writes, disk full after %d bytes: status %d, %d bytes kept, messages %r"
                  % (full, got.returncode, len(out), got.stderr[len(early) - 40:]))


def read_back_held(kelvo):
    """A diversion onto the file being read holds its blocks; /proc/self/fd reads them."""
    with tempfile.TemporaryDirectory(prefix="kelvo-shim-") as work:
        lines = "".join("Diverted line %d.\n" % i for i in range(700))
        with open(os.path.join(work, "self.txt"), "w") as f:
            f.write(".NF\nBefore.\n.DI self.txt\n" + lines + ".ED\n.SO /proc/self/fd/4\nAfter.\n")
        got = run(kelvo, ["self.txt"], work)
        with open(os.path.join(work, "self.txt"), "rb") as f:
            diverted = f.read()
        written = diverted[:len(diverted) // block_size(work) * block_size(work)]
        whole_lines = written.split(b"\r\n")[:-1]
        shown = [l.strip() for l in got.stdout.splitlines() if b"Diverted" in l]
        check(got.returncode == 0 and len(whole_lines) > 200
              and shown[:len(whole_lines)] == whole_lines and len(shown) <= len(whole_lines) + 1,
              "held writes, read back: status %d, %d lines shown of %d written"
              % (got.returncode, len(shown), len(whole_lines)))


def held_writes(kelvo, shim):
    full_disk_between_files(kelvo, shim)
    read_back_held(kelvo)


def read_until(fd, marker, seconds=20):
    """Reads fd until marker has come; True when it came."""
    data, deadline = b"", time.time() + seconds
    while marker not in data and time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        chunk = os.read(fd, 4096) if ready else b""
        if ready and not chunk:
            break
        data += chunk
    return marker in data


# Each case: its files, its arguments and environment, what it waits at (the
# marker on standard error, or the bell on standard output at the pause).
SIGNAL_CASES = (
    ("diversion", {"t.txt": b".DI t.txt\nNew.\n.ED\nAsk \\who\\.\n"}, ["t.txt"], {}, "prompt"),
    ("output file", {"a.txt": b"Ask \\who\\.\n", "out.lst": b"old\n"}, ["a.txt", "&out.lst"], {},
     "prompt"),
    ("printer file", {"a.txt": b"Ask \\who\\.\n", "p.lst": b"old\n"}, ["a.txt", ")"],
     {"KELVO_PRINTER": "p.lst"}, "prompt"),
    ("output file at the pause", {"a.txt": b"Text.\n", "out.lst": b"old\n"},
     ["-S", "a.txt", "&out.lst"], {}, "pause"),
)


def signal_case(kelvo, work, case, sig):
    name, files, args, env, wait = case
    for n, data in files.items():
        with open(os.path.join(work, n), "wb") as f:
            f.write(data)
    master, slave = pty.openpty() if wait == "pause" else os.pipe()[::-1]
    p = subprocess.Popen([kelvo] + args, cwd=work, env=cases.clean_env(work, env), stdin=slave,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    waiting = read_until(p.stdout.fileno(), b"\a") if wait == "pause" else \
        read_until(p.stderr.fileno(), b"Please define <who>:")
    p.send_signal(sig)
    p.wait(timeout=20)
    what = "%s, %s" % (name, signal.Signals(sig).name)
    check(waiting and p.returncode == -sig,
          "%s: waited %s, status %s" % (what, waiting, p.returncode))
    left = {n: open(os.path.join(work, n), "rb").read() for n in os.listdir(work)}
    changed = sorted(n for n in left if left[n] != files.get(n))
    check(left == files, "%s: changed or left behind: %s" % (what, changed))
    if wait == "pause":
        lflag = termios.tcgetattr(slave)[3]
        check(lflag & termios.ICANON and lflag & termios.ECHO,
              what + ": the terminal is not restored")
    p.stdout.close()
    p.stderr.close()
    for fd in (master, slave):
        os.close(fd)


def signals(kelvo, _shim):
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        for case in SIGNAL_CASES:
            with tempfile.TemporaryDirectory(prefix="kelvo-signals-") as work:
                signal_case(kelvo, work, case, sig)


def main(argv):
    groups = {"short-reads": short_reads, "read-error": read_error, "console": console,
              "closed-fds": closed_fds, "full-disk": full_disk, "held-writes": held_writes,
              "signals": signals}
    if len(argv) != 4 or argv[3] not in groups:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    kelvo, shim = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    groups[argv[3]](kelvo, shim)
    print("%s: %s" % (argv[3], "%d failed" % len(failures) if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
