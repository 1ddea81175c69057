// Builds the playground into one folder that any static host can serve as
// it is: the page, its style, the bundle (CodeMirror and the glue, by
// esbuild), the WebAssembly module and the examples.
//
//   node build.mjs <WebAssembly build folder> <output folder>
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import * as esbuild from "esbuild";
import { ROOT, vocabulary } from "./vocabulary.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
const [wasmBuild, out] = process.argv.slice(2).map((p) => path.resolve(p));
const generated = path.join(here, "build");

// The examples git tracks, each with whether it is a document of its own
// (one that no other example reads through .SO).
function examples() {
  const folder = path.join(ROOT, "examples");
  let names;
  try {
    names = execFileSync("git", ["-C", folder, "ls-files", "-z", "--", "."]).toString().split("\0");
  } catch {
    names = fs.readdirSync(folder);
  }
  names = names.filter((n) => n.endsWith(".txt") && !n.includes("/")).sort();
  const texts = Object.fromEntries(names.map((n) => [n, fs.readFileSync(path.join(folder, n), "utf8")]));
  const read = new Set();
  for (const text of Object.values(texts))
    for (const m of text.matchAll(/^\.[Ss][Oo][ \t]+(\S+)/gm)) read.add(m[1].toUpperCase());
  return Object.fromEntries(names.map((n) => [n, { text: texts[n], document: !read.has(n.toUpperCase()) }]));
}

fs.mkdirSync(generated, { recursive: true });
fs.writeFileSync(path.join(generated, "vocabulary.json"), JSON.stringify(vocabulary()));
fs.writeFileSync(path.join(generated, "examples.json"), JSON.stringify(examples()));

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });
await esbuild.build({
  entryPoints: [path.join(here, "src/main.js")],
  bundle: true, minify: true, format: "esm", target: "es2020",
  outfile: path.join(out, "app.js"), logLevel: "warning",
  alias: { "kelvo-web": path.join(wasmBuild, "web/kelvo-web.mjs") },
});
for (const f of ["index.html", "style.css"]) fs.copyFileSync(path.join(here, f), path.join(out, f));
fs.copyFileSync(path.join(wasmBuild, "web/kelvo-web.wasm"), path.join(out, "kelvo-web.wasm"));
console.log(`playground: built ${path.relative(process.cwd(), out) || "."}`);
