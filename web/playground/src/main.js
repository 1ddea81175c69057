// The playground: a small folder of KELVO sources in an editor on the left,
// the pages as the printer prints them on the right (kelvo-view's HTML),
// kelvo-check's diagnostics in the editor and under it. Every run is made
// in this page, by the WebAssembly build: no document leaves the browser.
import { EditorState } from "@codemirror/state";
import { EditorView, keymap, lineNumbers, highlightActiveLine, drawSelection } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { setDiagnostics, lintGutter } from "@codemirror/lint";
import { kelvoLanguage, kelvoHighlight } from "./language.js";
import { loadModule, run } from "./runner.js";
import { folderOf, saveState, loadState } from "./folder.js";
import examples from "../build/examples.json";

const $ = (id) => document.getElementById(id);
const decoder = new TextDecoder();
const REDRAW_MS = 25;

let state = loadState() || folderOf(examples, "sample.txt");
let lastHtml = "";
let pending = null;
let runs = 0;

const editor = new EditorView({
  parent: $("editor"),
  state: editorState(state.files[state.active]),
});

function editorState(text) {
  return EditorState.create({
    doc: text,
    extensions: [
      lineNumbers(), history(), drawSelection(), highlightActiveLine(), lintGutter(),
      keymap.of([...defaultKeymap, ...historyKeymap]), kelvoLanguage, kelvoHighlight,
      EditorView.lineWrapping,
      EditorView.updateListener.of((u) => {
        if (!u.docChanged) return;
        state.files[state.active] = u.state.doc.toString();
        schedule();
      }),
    ],
  });
}

// ---- the folder's tabs --------------------------------------------------------

function showTabs() {
  const tabs = $("tabs");
  tabs.replaceChildren();
  for (const name of Object.keys(state.files)) {
    const b = document.createElement("button");
    b.textContent = name + (name === state.main ? " (formatted)" : "");
    b.className = name === state.active ? "tab active" : "tab";
    b.dataset.file = name;
    b.onclick = () => openTab(name);
    tabs.append(b);
  }
}

function openTab(name) {
  state.active = name;
  editor.setState(editorState(state.files[name]));
  showTabs();
  showDiagnostics(lastDiagnostics);
  saveState(state);
}

function openExample(name) {
  state = Object.assign(folderOf(examples, name), { printer: state.printer, paper: state.paper });
  openTab(state.main);
  schedule();
}

// ---- the runs -----------------------------------------------------------------

function schedule() {
  clearTimeout(pending);
  pending = setTimeout(redraw, REDRAW_MS);
}

function viewOptions() {
  return ["--printer", state.printer, "--paper", state.paper];
}

async function redraw() {
  try {
    await draw();
  } catch (e) {
    $("messages").textContent = `The run failed in the browser: ${e && e.message ? e.message : e}`;
  }
}

async function draw() {
  const started = performance.now();
  const id = ++runs;
  const view = await run("kelvo-view", ["--to", "html", "--quiet", ...viewOptions(), state.main], state.files);
  if (id !== runs) return;
  lastHtml = decoder.decode(view.stdout);
  showPages(lastHtml, decoder.decode(view.stderr), view.status);
  // Marked once the frame with the new pages has been drawn (the benchmark reads it).
  requestAnimationFrame(() => setTimeout(() => {
    document.body.dataset.drawnAt = String(performance.now());
  }));
  const check = await run("kelvo-check", ["--format", "json", state.main], state.files);
  lastDiagnostics = parseDiagnostics(decoder.decode(check.stdout));
  showDiagnostics(lastDiagnostics);
  saveState(state);
  const ms = performance.now() - started;
  $("status").textContent = `${pageCount()} ${pageCount() === 1 ? "page" : "pages"} · ${ms.toFixed(0)} ms`;
  document.body.dataset.runs = String(id);
}

// kelvo-view's page, its style and its sheets, into the pane on the right.
// Only the sheets whose HTML changed are drawn again: a keystroke changes
// one page or a few.
let shownStyle = "", shownSheets = [];

function showPages(html, messages, status) {
  const host = $("pages");
  const root = host.shadowRoot || host.attachShadow({ mode: "open" });
  const style = (html.match(/<style>[\s\S]*?<\/style>/) || [""])[0];
  const body = (html.match(/<body>([\s\S]*)<\/body>/) || ["", ""])[1];
  const sheets = body.split(/(?=<h2[ >])/).filter((s) => s.trim());
  if (style !== shownStyle) {
    root.replaceChildren();
    const s = document.createElement("style");
    s.textContent = style.replace(/<\/?style>/g, "") +
      "section{content-visibility:auto;contain-intrinsic-size:auto 1000px}";
    root.append(s);
    shownStyle = style;
    shownSheets = [];
  }
  const sections = root.querySelectorAll("section");
  sheets.forEach((sheet, i) => {
    if (shownSheets[i] === sheet) return;
    const section = sections[i] || root.appendChild(document.createElement("section"));
    section.innerHTML = sheet;
  });
  for (let i = sheets.length; i < sections.length; i++) sections[i].remove();
  shownSheets = sheets;
  $("messages").textContent = status === 0 ? "" : messages.trim();
  fitPages();
}

// The sheets drawn as wide as the pane, never larger than they are (the
// width read from the first sheet's style, so that nothing is laid out twice).
function fitPages() {
  const width = /width:([0-9.]+)pt/.exec(shownSheets[0] || "");
  if (!width) return;
  const zoom = String(Math.min(1, ($("right").clientWidth - 30) / (Number(width[1]) * 96 / 72)));
  if ($("pages").style.zoom !== zoom) $("pages").style.zoom = zoom;
}

function pageCount() {
  const root = $("pages").shadowRoot;
  return root ? root.querySelectorAll(".page").length : 0;
}

// ---- the diagnostics ----------------------------------------------------------

let lastDiagnostics = [];

function parseDiagnostics(text) {
  const out = [];
  for (const line of text.split("\n")) {
    if (!line.trim()) continue;
    const d = JSON.parse(line);
    if (d.message === undefined) continue;
    out.push({ file: d.file ? d.file.replace(/^.*\//, "") : state.main, line: d.line || 1,
               column: d.column || 1, level: d.level, check: d.check, message: d.message });
  }
  return out;
}

function showDiagnostics(list) {
  const doc = editor.state.doc;
  const here = list.filter((d) => d.file === state.active && d.line <= doc.lines).map((d) => {
    const line = doc.line(d.line);
    const from = Math.min(line.from + d.column - 1, line.to);
    return { from, to: Math.max(from, line.to), severity: d.level === "error" ? "error" : "warning",
             message: d.message, source: d.check };
  });
  editor.dispatch(setDiagnostics(editor.state, here));
  const ul = $("diagnostics");
  ul.replaceChildren();
  for (const d of list) {
    const li = document.createElement("li");
    li.className = d.level;
    li.textContent = `${d.file}:${d.line}:${d.column}: ${d.level}: ${d.message} [${d.check}]`;
    li.onclick = () => jumpTo(d);
    ul.append(li);
  }
  $("diagnostics-none").hidden = list.length > 0;
}

function jumpTo(d) {
  if (d.file !== state.active && state.files[d.file] !== undefined) openTab(d.file);
  const line = editor.state.doc.line(Math.min(d.line, editor.state.doc.lines));
  editor.dispatch({ selection: { anchor: Math.min(line.from + d.column - 1, line.to) }, scrollIntoView: true });
  editor.focus();
}

// ---- downloads ----------------------------------------------------------------

function download(name, bytes, type) {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([bytes], { type }));
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

function stem() {
  return state.main.replace(/\.[^.]*$/, "");
}

// The printer stream: kelvo's bytes for the printer, as a file.
async function downloadPrinterStream() {
  const r = await run("kelvo", ["--quiet", state.main, ")"], state.files, { KELVO_PRINTER: "printer.prn" });
  const bytes = r.readFile("printer.prn") || new Uint8Array();
  download(stem() + ".prn", bytes, "application/octet-stream");
}

// ---- the controls -------------------------------------------------------------

function setUp() {
  const select = $("example");
  for (const name of Object.keys(examples)) {
    if (!examples[name].document) continue;
    const o = document.createElement("option");
    o.value = o.textContent = name;
    select.append(o);
  }
  select.value = state.main in examples ? state.main : "";
  select.onchange = () => select.value && openExample(select.value);
  $("printer").value = state.printer;
  $("paper").value = state.paper;
  $("printer").onchange = () => { state.printer = $("printer").value; schedule(); };
  $("paper").onchange = () => { state.paper = $("paper").value; schedule(); };
  $("download-prn").onclick = downloadPrinterStream;
  $("download-html").onclick = () => download(stem() + ".html", lastHtml, "text/html");
  showTabs();
}

setUp();
// What the browser test reads: the editor draws only the lines in view.
window.playground = { editorText: () => editor.state.doc.toString() };
window.addEventListener("resize", fitPages);
loadModule("kelvo-web.wasm").then(redraw);
