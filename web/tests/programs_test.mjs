// What the WebAssembly programs for node do where their system differs from
// the native one: the modes of new files, the environment, the code pages,
// kelvo-view's forms without cairo.
//
//   KELVO_WASM_BIN=<build-wasm/bin> KELVO_BIN=<native build> node --test web/tests/
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const WASM = process.env.KELVO_WASM_BIN || path.join(ROOT, "build-wasm/bin");
const NATIVE = process.env.KELVO_BIN || path.join(ROOT, "build");
const NATIVE_PROGRAMS = { kelvo: "kelvo", "kelvo-check": "checker/kelvo-check" };

// Runs a program in a fresh folder holding doc.txt; the folder is kept for a look.
function run(program, args, { env = {}, doc = "Some text.\n", umask } = {}) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "kelvo-wasm-"));
  fs.writeFileSync(path.join(work, "doc.txt"), doc);
  const command = umask === undefined ? [program, ...args]
    : ["sh", "-c", `umask ${umask} && exec "$0" "$@"`, program, ...args];
  const p = spawnSync(command[0], command.slice(1), { cwd: work,
    env: { PATH: process.env.PATH, HOME: work, LANG: "C", ...env } });
  return { status: p.status, stdout: p.stdout.toString(), stderr: p.stderr.toString(), work };
}

const wasm = (name) => path.join(WASM, name);
const native = (name) => path.join(NATIVE, NATIVE_PROGRAMS[name]);

test("a new output file takes the mode that the process's umask gives, as natively", () => {
  for (const umask of ["022", "077"]) {
    const modes = [wasm("kelvo"), native("kelvo")].map((p) => {
      const r = run(p, ["--quiet", "doc.txt", "&out.lst"], { umask });
      assert.equal(r.status, 0, r.stderr);
      return fs.statSync(path.join(r.work, "out.lst")).mode & 0o777;
    });
    assert.equal(modes[0].toString(8), modes[1].toString(8), `umask ${umask}`);
  }
});

test("the environment of the process is the program's", () => {
  const r = run(wasm("kelvo"), ["doc.txt"], { env: { KELVO_POOL: "12" } });
  assert.equal(r.status, 2);
  assert.match(r.stderr, /KELVO_POOL must be a number from 2000 to 65023, not <12>/);
});

test("the code pages that the build's C library reads otherwise are refused by name", () => {
  for (const page of ["TIS-620", "tis620", "windows-1255", "CP1258"]) {
    const r = run(wasm("kelvo"), [`--encoding=${page}`, "doc.txt"]);
    assert.equal(r.status, 2, page);
    assert.match(r.stderr, new RegExp(`not <${page}>`), page);
  }
  for (const page of ["cp437", "cp850", "iso-8859-15", "windows-1252"]) {
    const r = run(wasm("kelvo"), [`--encoding=${page}`, "doc.txt"]);
    assert.equal(r.status, 0, page + ": " + r.stderr);
  }
});

test("kelvo-view refuses the PDF and PNG forms, which need cairo, and names the reason", () => {
  for (const [form, out] of [["pdf", "out.pdf"], ["png", "out.png"]]) {
    const r = run(wasm("kelvo-view"), ["--quiet", "--to", form, "--out", out, "doc.txt"]);
    assert.notEqual(r.status, 0, form);
    assert.match(r.stderr, /this build of kelvo-view draws no (PDF|PNG) \(it has no cairo\)/, form);
    assert.ok(!fs.existsSync(path.join(r.work, out)), `${form}: no file is left`);
  }
});

test("kelvo-check reads a diversion back from memory and writes no file", () => {
  const doc = ".DI notes.txt\nA line diverted.\n.XX\n.ED\n.SO notes.txt\n";
  const r = run(wasm("kelvo-check"), ["doc.txt"], { doc });
  const n = run(native("kelvo-check"), ["doc.txt"], { doc });
  assert.match(r.stdout, /read back from the diversion NOTES\.TXT/);
  assert.equal(r.stdout.replace(r.work, "W"), n.stdout.replace(n.work, "W"));
  assert.equal(r.status, n.status);
  assert.deepEqual(fs.readdirSync(r.work), ["doc.txt"]);
});
