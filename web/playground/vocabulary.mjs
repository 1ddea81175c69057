// The words the playground highlights, taken from the editors' grammar
// (editors/vscode/syntaxes/kelvo.tmLanguage.json), so that the editor in
// the browser and the editors' grammars colour a document alike.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const GRAMMAR = path.join(ROOT, "editors/vscode/syntaxes/kelvo.tmLanguage.json");

// "CE|M[1-4]|SP" -> ["CE", "M1", "M2", "M3", "M4", "SP"]
function expand(alternation) {
  return alternation.split("|").flatMap((word) => {
    const range = /^(.*)\[(.)-(.)\]$/.exec(word);
    if (!range) return [word];
    const out = [];
    for (let c = range[2].charCodeAt(0); c <= range[3].charCodeAt(0); c++)
      out.push(range[1] + String.fromCharCode(c));
    return out;
  });
}

// Every pattern's "match" of the grammar, wherever it stands.
function matches(node, out = []) {
  if (Array.isArray(node)) node.forEach((n) => matches(n, out));
  else if (node && typeof node === "object") {
    for (const [key, value] of Object.entries(node)) {
      if ((key === "match" || key === "begin") && typeof value === "string") out.push(value);
      else matches(value, out);
    }
  }
  return out;
}

export function vocabulary() {
  const grammar = JSON.parse(fs.readFileSync(GRAMMAR, "utf8"));
  const commands = new Set();
  let pairs = "";
  for (const m of matches(grammar)) {
    const command = /^\^\(?\\\.\(\?i:([A-Z0-9|[\]-]+)\)/.exec(m);
    if (command) expand(command[1]).forEach((c) => commands.add(c));
    const control = /^\\\^\[([^\]]+(?:\\\][^\]]*)*)\]$/.exec(m);
    if (control) pairs = control[1].replace(/\\(.)/g, "$1");
  }
  return { commands: [...commands].sort(), pairs };
}

// The names of the command table (commands/table.cpp), to test the above against.
export function commandTable() {
  const table = fs.readFileSync(path.join(ROOT, "commands/table.cpp"), "utf8");
  const rows = table.slice(table.indexOf("command_table["));
  return [...rows.matchAll(/\{"([A-Z0-9]{2})",/g)].map((m) => m[1]).sort();
}

if (process.argv[1] === fileURLToPath(import.meta.url)) console.log(JSON.stringify(vocabulary()));
