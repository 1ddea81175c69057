// Checks the VS Code manifest: its problem matcher on lines of kelvo-check's form, its first-line detection.
'use strict';
const fs = require('fs');
const path = require('path');
const assert = require('assert');

const manifest = JSON.parse(fs.readFileSync(path.join(__dirname, '../../editors/vscode/package.json'), 'utf8'));
const matcher = manifest.contributes.problemMatchers.find((m) => m.name === 'kelvo-check');
const pattern = matcher.pattern;
const regexp = new RegExp(pattern.regexp);

function problem(line) {
  const m = regexp.exec(line);
  if (!m) return null;
  const field = (name) => (pattern[name] === undefined ? undefined : m[pattern[name]]);
  return { file: field('file'), line: field('line'), column: field('column'), severity: field('severity'),
           message: field('message'), code: field('code') };
}

const cases = [
  ['doc.kelvo:12:5: error: undefined string <club> [undefined-string]',
   { file: 'doc.kelvo', line: '12', column: '5', severity: 'error', message: 'undefined string <club>',
     code: 'undefined-string' }],
  ['sub/my notes.txt:40:1: warning: a word longer than the line: a:b [long-word]',
   { file: 'sub/my notes.txt', line: '40', column: '1', severity: 'warning',
     message: 'a word longer than the line: a:b', code: 'long-word' }],
  ['doc.kelvo:3: note: in macro SH defined here',
   { file: 'doc.kelvo', line: '3', column: undefined, severity: 'note', message: 'in macro SH defined here',
     code: undefined }],
  ['kelvo-check: 1 errors, 1 warnings', null],
  ['Now processing <doc.kelvo>', null],
];

let failures = 0;
const firstLine = new RegExp(manifest.contributes.languages.find((l) => l.id === 'kelvo').firstLine);
const firstLines = [
  ['.. A report: a title page', true],
  ['.sp 2', true],
  ['.RG sec 0', true],
  ['.M1 6', true],
  ['.NET and .SPACE are words', false],
  ['Plain text', false],
  ['.\\" a roff comment', false],
];
// Every command of the formatter's table, as the sample lists them (a unit
// test of the language server holds that list to the table), in both cases.
const sample = fs.readFileSync(path.join(__dirname, 'sample.kelvo'), 'utf8').split('\n');
const from = sample.findIndex((l) => l.startsWith(".. The commands of the formatter's command table"));
const to = sample.findIndex((l) => l.startsWith('.. The end of the commands of the table.'));
const tableCommands = sample.slice(from, to).filter((l) => /^\.[^.]/.test(l)).map((l) => l.slice(1));
assert.strictEqual(tableCommands.length, 48);
for (const name of tableCommands) {
  firstLines.push(['.' + name, true], ['.' + name.toLowerCase() + ' 2', true]);
}
for (const [line, want] of firstLines) {
  if (firstLine.test(line) !== want) {
    failures++;
    console.log(`FAIL: first line ${JSON.stringify(line)} ${want ? 'not taken' : 'taken'} for KELVO`);
  }
}
for (const [line, want] of cases) {
  try {
    assert.deepStrictEqual(problem(line), want);
  } catch (e) {
    failures++;
    console.log(`FAIL: ${line}\n  wanted: ${JSON.stringify(want)}\n  got:    ${JSON.stringify(problem(line))}`);
  }
}
assert.strictEqual(matcher.owner, 'kelvo');
console.log(`manifest: ${cases.length} diagnostic lines, ${firstLines.length} first lines, ${failures} failed`);
process.exit(failures ? 1 : 0);
