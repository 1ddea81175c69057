// The playground in the system's headless Chromium: typing, the pages, the
// diagnostics, an example with a set-up file, the printer stream against
// the native kelvo's, and the document kept between visits.
//
//   PLAYGROUND=<built folder> KELVO=<native kelvo> KELVO_VIEW=<native kelvo-view> \
//     node --test test/playground_test.mjs
//   (PLAYGROUND_SCREENSHOT=<file.png>, from the top of the repository, also
//   saves a picture of the page: docs/playground.png is made so)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { launch } from "../chromium.mjs";
import { serve } from "../serve.mjs";
import { ROOT } from "../vocabulary.mjs";

const BUILT = process.env.PLAYGROUND || path.join(ROOT, "build-wasm/playground");
const KELVO = process.env.KELVO || path.join(ROOT, "build/kelvo");
const KELVO_VIEW = process.env.KELVO_VIEW || path.join(ROOT, "build/viewer/kelvo-view");
const WAIT = { timeout: 10000 };
let server, browser, page, url, downloads;

before(async () => {
  server = await serve(BUILT, 0);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launch();
  page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 860 });
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), "kelvo-downloads-"));
  const cdp = await browser.target().createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.goto(url);
  await page.waitForSelector("body[data-runs]", WAIT);
});

after(async () => {
  await browser?.close();
  server?.close();
  if (downloads) fs.rmSync(downloads, { recursive: true, force: true });
});

// The text of each sheet, row by row, the words of a row in their order.
function pagesText() {
  return page.evaluate(() => {
    const root = document.getElementById("pages").shadowRoot;
    return [...root.querySelectorAll(".page")].map((sheet) => {
      const rows = new Map();
      for (const s of sheet.querySelectorAll("span")) {
        const top = parseFloat(s.style.top);
        if (!rows.has(top)) rows.set(top, []);
        rows.get(top).push([parseFloat(s.style.left), s.textContent]);
      }
      return [...rows.keys()].sort((a, b) => a - b)
        .map((top) => rows.get(top).sort((a, b) => a[0] - b[0]).map((w) => w[1]).join(" ")).join("\n");
    });
  });
}

async function waitForPages(predicate, ...args) {
  await page.waitForFunction((source, ...a) => {
    const root = document.getElementById("pages").shadowRoot;
    const text = root ? root.textContent : "";
    return new Function("text", "args", `return (${source})(text, args)`)(text, a);
  }, WAIT, predicate.toString(), ...args);
}

async function typeDocument(text) {
  await page.click(".cm-content");
  await page.keyboard.down("Control");
  await page.keyboard.press("a");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
  await page.keyboard.type(text);
}

// The whole text of the editor (it draws only the lines in view).
const editorText = () => page.evaluate(() => window.playground.editorText());

const diagnostics = () => page.$$eval("#diagnostics li", (lis) => lis.map((li) => li.textContent));

test("a document typed in the editor is formatted into pages as it is typed", async () => {
  await typeDocument(".CE\nHello from the browser\nA filled line of text follows.\n");
  await waitForPages((text) => text.includes("Hello") && text.includes("follows."));
  const [first] = await pagesText();
  assert.match(first, /Hello from the browser/);
  assert.match(first, /A filled line of text follows\./);
});

test("a string kelvo would ask for at the keyboard takes its name, as with no input", async () => {
  await page.keyboard.type("Asked \\who\\ here.\n");
  await waitForPages((text) => text.includes("Asked"));
  assert.match((await pagesText())[0], /follows\. Asked who here\./);
  await page.keyboard.down("Shift");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.up("Shift");
  await page.keyboard.press("Backspace");
  await waitForPages((text) => !text.includes("Asked"));
});

test("a diagnostic appears with its mark in the editor and goes when the fault is mended", async () => {
  await page.keyboard.type(".XX\n");
  await page.waitForFunction(() => document.querySelectorAll("#diagnostics li").length > 0, WAIT);
  const [line] = await diagnostics();
  assert.match(line, /^\S+:4:1: warning: UNKNOWN COMMAND: <\.XX> \[formatter\]$/);
  assert.ok(await page.$(".cm-lintRange-warning"), "the editor marks the line");
  for (let i = 0; i < 4; i++) await page.keyboard.press("Backspace");
  await page.waitForFunction(() => document.querySelectorAll("#diagnostics li").length === 0, WAIT);
  assert.equal(await page.$(".cm-lintRange-warning"), null);
});

test("the document is kept in the browser between visits", async () => {
  await page.reload();
  await page.waitForSelector("body[data-runs]", WAIT);
  const text = await editorText();
  assert.match(text, /Hello from the browser/);
});

test("an example opens with its .SO set-up file as a further tab", async () => {
  await page.select("#example", "fancy.txt");
  await page.waitForFunction(() => document.querySelectorAll("#tabs .tab").length === 2, WAIT);
  const tabs = await page.$$eval("#tabs .tab", (bs) => bs.map((b) => b.dataset.file));
  assert.deepEqual(tabs, ["fancy.txt", "printer.txt"]);
  await waitForPages((text) => text.length > 0);
  await page.click('#tabs .tab[data-file="printer.txt"]');
  assert.equal(await editorText(), fs.readFileSync(path.join(ROOT, "examples/printer.txt"), "utf8"));
  await page.click('#tabs .tab[data-file="fancy.txt"]');
  if (process.env.PLAYGROUND_SCREENSHOT)
    await page.screenshot({ path: path.resolve(ROOT, process.env.PLAYGROUND_SCREENSHOT) });
});

// What a native program gives on an example, in a folder of the example files:
// its standard output, or the printer file when it writes one.
function native(program, args, printer = false) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "kelvo-native-"));
  try {
    for (const n of fs.readdirSync(path.join(ROOT, "examples")))
      fs.copyFileSync(path.join(ROOT, "examples", n), path.join(work, n));
    const out = execFileSync(program, args, { cwd: work, stdio: ["ignore", "pipe", "ignore"],
      env: { PATH: process.env.PATH, HOME: work, LANG: "C", KELVO_PRINTER: "printer.prn" } });
    return printer ? fs.readFileSync(path.join(work, "printer.prn")) : out;
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

async function downloaded(name) {
  const file = path.join(downloads, name);
  for (let i = 0; i < 100 && !fs.existsSync(file); i++) await new Promise((r) => setTimeout(r, 100));
  return fs.readFileSync(file);
}

test("the printer stream downloaded is kelvo's own, byte for byte", async () => {
  await page.click("#download-prn");
  const bytes = await downloaded("fancy.prn");
  assert.ok(bytes.length > 0);
  assert.ok(Buffer.compare(bytes, native(KELVO, ["--quiet", "fancy.txt", ")"], true)) === 0, "the same bytes as kelvo's");
});

test("the HTML downloaded is the page shown, for the printer and paper chosen", async () => {
  await page.select("#printer", "escp");
  await page.select("#paper", "a4");
  await page.waitForFunction(() => {
    const sheet = document.getElementById("pages").shadowRoot.querySelector(".page");
    return sheet && sheet.style.width === "595.3pt";
  }, WAIT);
  await page.click("#download-html");
  const html = await downloaded("fancy.html");
  const own = native(KELVO_VIEW, ["--to", "html", "--quiet", "--printer", "escp", "--paper", "a4", "fancy.txt"]);
  assert.ok(Buffer.compare(html, own) === 0, "the same HTML as kelvo-view's");
});
