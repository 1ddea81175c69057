// The VS Code extension: its package builds with vsce, and the server starts
// as its client starts it, spoken to with the protocol's own node library.
//
//   node vscode_test.js KELVO_LSP
'use strict';
const assert = require('assert');
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const EXT = path.join(__dirname, '../../editors/vscode');
const SKIP = 77;
if (!fs.existsSync(path.join(EXT, 'node_modules/vscode-languageserver-protocol/package.json'))) {
  console.log('SKIP: the extension\'s packages are not installed; ./dev test installs them (npm ci in editors/vscode)');
  process.exit(SKIP);
}
const rpc = require(path.join(EXT, 'node_modules/vscode-languageserver-protocol/node'));
const { serverCommand, serverSettings } = require(path.join(EXT, 'server'));

function packageBuilds(work) {
  const vsix = path.join(work, 'kelvo.vsix');
  const vsce = path.join(EXT, 'node_modules/.bin/vsce');
  const run = spawnSync(vsce, ['package', '--allow-missing-repository', '--skip-license', '-o', vsix],
    { cwd: EXT, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], timeout: 120000 });
  assert.strictEqual(run.status, 0, run.stdout + run.stderr);
  const list = spawnSync('python3', ['-m', 'zipfile', '-l', vsix], { encoding: 'utf8' }).stdout;
  for (const file of ['extension/extension.js', 'extension/server.js', 'extension/package.json',
    'extension/syntaxes/kelvo.tmLanguage.json', 'extension/node_modules/vscode-languageclient/package.json']) {
    assert.ok(list.includes(file + ' '), 'the package holds ' + file);
  }
  assert.ok(!list.includes('node_modules/@vscode/vsce'), 'the packager stays out of the package');
}

async function clientTalks(work, server) {
  const settings = { 'server.path': server, encoding: '', disabledChecks: ['long-line'] };
  const get = (name, fallback) => (name in settings ? settings[name] : fallback);
  const { command, args } = serverCommand(get);
  const child = spawn(command, args, { cwd: work, stdio: ['pipe', 'pipe', 'inherit'] });
  const connection = rpc.createProtocolConnection(new rpc.StreamMessageReader(child.stdout),
    new rpc.StreamMessageWriter(child.stdin));
  const doc = path.join(work, 'doc.kelvo');
  const text = '.DS /who/World/\nHello \\who\\ and \\nobody\\.\n';
  fs.writeFileSync(doc, text);
  const uri = 'file://' + doc;
  const published = new Promise((resolve) =>
    connection.onNotification(rpc.PublishDiagnosticsNotification.type, (p) => p.uri === uri && resolve(p)));
  connection.listen();
  const init = await connection.sendRequest(rpc.InitializeRequest.type, {
    processId: process.pid, rootUri: null, capabilities: {}, initializationOptions: serverSettings(get) });
  assert.strictEqual(init.capabilities.positionEncoding, 'utf-16');
  connection.sendNotification(rpc.InitializedNotification.type, {});
  connection.sendNotification(rpc.DidOpenTextDocumentNotification.type,
    { textDocument: { uri, languageId: 'kelvo', version: 1, text } });
  const diagnostics = (await published).diagnostics;
  assert.deepStrictEqual(diagnostics.map((d) => [d.code, d.range.start.line, d.range.start.character]),
    [['undefined-string', 1, 16]]);
  const hover = await connection.sendRequest(rpc.HoverRequest.type,
    { textDocument: { uri }, position: { line: 1, character: 8 } });
  assert.ok(hover.contents.value.includes('World'), JSON.stringify(hover));
  await connection.sendRequest(rpc.ShutdownRequest.type);
  const exited = new Promise((resolve) => child.on('exit', resolve));
  connection.sendNotification(rpc.ExitNotification.type);
  assert.strictEqual(await exited, 0);
  connection.dispose();
}

// A workspace that is not trusted: the manifest says so, and the server
// starts in safe mode, where a string defined outside the folder is not shown.
async function untrustedIsSafe(work, server) {
  const manifest = JSON.parse(fs.readFileSync(path.join(EXT, 'package.json'), 'utf8'));
  const untrusted = manifest.capabilities.untrustedWorkspaces;
  assert.strictEqual(untrusted.supported, 'limited');
  assert.ok(untrusted.restrictedConfigurations.includes('kelvo.server.path'));
  assert.ok(manifest.contributes.configuration.properties['kelvo.safe']);
  const get = (name, fallback) => (name === 'server.path' ? server : fallback);
  const { command, args } = serverCommand(get, false);
  assert.deepStrictEqual(args, ['--stdio', '--safe']);
  fs.mkdirSync(path.join(work, 'outside'));
  fs.mkdirSync(path.join(work, 'in'));
  fs.writeFileSync(path.join(work, 'outside/s.txt'), '.DS /secret/hunter2/\n');
  const doc = path.join(work, 'in/doc.kelvo');
  const text = '.SO ../outside/s.txt\nHello \\secret\\.\n';
  fs.writeFileSync(doc, text);
  const child = spawn(command, args, { cwd: work, stdio: ['pipe', 'pipe', 'inherit'] });
  const connection = rpc.createProtocolConnection(new rpc.StreamMessageReader(child.stdout),
    new rpc.StreamMessageWriter(child.stdin));
  connection.listen();
  await connection.sendRequest(rpc.InitializeRequest.type, {
    processId: process.pid, rootUri: null, capabilities: {}, initializationOptions: serverSettings(get) });
  connection.sendNotification(rpc.InitializedNotification.type, {});
  const uri = 'file://' + doc;
  connection.sendNotification(rpc.DidOpenTextDocumentNotification.type,
    { textDocument: { uri, languageId: 'kelvo', version: 1, text } });
  const hover = await connection.sendRequest(rpc.HoverRequest.type,
    { textDocument: { uri }, position: { line: 1, character: 8 } });
  assert.ok(!JSON.stringify(hover).includes('hunter2'), JSON.stringify(hover));
  await connection.sendRequest(rpc.ShutdownRequest.type);
  const exited = new Promise((resolve) => child.on('exit', resolve));
  connection.sendNotification(rpc.ExitNotification.type);
  assert.strictEqual(await exited, 0);
  connection.dispose();
}

async function main() {
  const server = path.resolve(process.argv[2]);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvo-vscode-'));
  let failed = 0;
  for (const [name, test] of [['the package builds', () => packageBuilds(work)],
    ['the client talks to the server', () => clientTalks(work, server)],
    ['an untrusted workspace gets safe mode', () => untrustedIsSafe(work, server)]]) {
    try {
      await test();
    } catch (e) {
      failed++;
      console.log('FAIL: ' + name + '\n' + e.stack);
    }
  }
  fs.rmSync(work, { recursive: true, force: true });
  console.log(`vscode: 3 checks, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main();
