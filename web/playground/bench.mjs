// The playground's budgets, measured in the system's headless Chromium:
//   - a keystroke to new pages on a 10-page document: at most 100 ms
//     (the median of 20 keystrokes, the wait before a redraw included);
//   - the page ready (its first pages drawn) after load: at most 1 s;
//   - everything the page transfers, compressed: at most 1.5 MB.
//
//   node bench.mjs <built folder> [--quick]
//
// Exit status 1 when a budget is missed. --quick (for CI, on a machine
// busy with other work) takes 3 keystrokes and judges only the bytes
// transferred, which no load changes; the times are shown.
import fs from "node:fs";
import path from "node:path";
import { launch } from "./chromium.mjs";
import { serve } from "./serve.mjs";
import { ROOT } from "./vocabulary.mjs";

const BUDGETS = { keystrokeMs: 100, readyMs: 1000, transferBytes: 1.5 * 1024 * 1024 };
const QUICK = process.argv.includes("--quick");
const KEYSTROKES = QUICK ? 3 : 20;
const WAIT = { timeout: 20000 };

// About ten pages: the sample's text four times over, with a page break between.
function tenPages() {
  const sample = fs.readFileSync(path.join(ROOT, "examples/sample.txt"), "utf8");
  return Array(4).fill(sample).join(".BP\n");
}

async function measureLoad(browser, url) {
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  let bytes = 0;
  cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; });
  await page.goto(url);
  await page.waitForSelector("body[data-drawn-at]", WAIT);
  const readyMs = await page.evaluate(() => Number(document.body.dataset.drawnAt));
  await page.close();
  return { readyMs, transferBytes: bytes };
}

async function measureKeystroke(browser, url) {
  const page = await browser.newPage();
  const state = { files: { "ten.txt": tenPages() }, main: "ten.txt", active: "ten.txt",
                  printer: "generic", paper: "auto" };
  await page.evaluateOnNewDocument((s) => localStorage.setItem("kelvo-playground", s), JSON.stringify(state));
  await page.goto(url);
  await page.waitForSelector("body[data-drawn-at]", WAIT);
  const pages = await page.evaluate(() => document.getElementById("pages").shadowRoot.querySelectorAll(".page").length);
  await page.click(".cm-content");
  const times = [];
  for (let i = 0; i < KEYSTROKES; i++) {
    const start = await page.evaluate(() => performance.now());
    await page.keyboard.type(i % 2 ? "x" : " ");
    await page.waitForFunction((t) => Number(document.body.dataset.drawnAt) > t, WAIT, start);
    times.push(await page.evaluate(() => Number(document.body.dataset.drawnAt)) - start);
  }
  await page.close();
  times.sort((a, b) => a - b);
  return { pages, keystrokeMs: times[Math.floor(times.length / 2)] };
}

const folder = process.argv.slice(2).find((a) => !a.startsWith("--"));
const server = await serve(folder || path.join(ROOT, "build-wasm/playground"), 0);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();
let missed = 0;
try {
  const load = await measureLoad(browser, url);
  const key = await measureKeystroke(browser, url);
  const rows = [
    ["keystroke to new pages (" + key.pages + " pages, median)", key.keystrokeMs, BUDGETS.keystrokeMs, "ms", !QUICK],
    ["page ready after load", load.readyMs, BUDGETS.readyMs, "ms", !QUICK],
    ["transferred, compressed", load.transferBytes / 1024, BUDGETS.transferBytes / 1024, "KiB", true],
  ];
  for (const [what, value, budget, unit, judged] of rows) {
    const ok = value <= budget || !judged;
    if (!ok) missed++;
    console.log(`${ok ? "ok  " : "OVER"} ${what}: ${value.toFixed(0)} ${unit} (budget ${budget.toFixed(0)} ${unit})`);
  }
  if (key.pages < 10) {
    console.log(`the keystroke document has ${key.pages} pages, fewer than 10`);
    missed++;
  }
} finally {
  await browser.close();
  server.close();
}
process.exit(missed ? 1 : 0);
