// The KELVO extension: starts the language server kelvo-lsp for KELVO documents.
'use strict';
const vscode = require('vscode');
const { serverCommand, serverSettings } = require('./server');

// The client library comes with the package (./dev vsix); a plain copy of
// this folder has the highlighting and the problem matcher only.
let LanguageClient = null;
try {
  ({ LanguageClient } = require('vscode-languageclient/node'));
} catch (e) {
  LanguageClient = null;
}

let client = null;

function setting(name, fallback) {
  return vscode.workspace.getConfiguration('kelvo').get(name, fallback);
}

async function start() {
  const { command, args } = serverCommand(setting, vscode.workspace.isTrusted);
  client = new LanguageClient('kelvo', 'KELVO language server',
    { command, args },
    {
      documentSelector: [{ scheme: 'file', language: 'kelvo' }, { scheme: 'untitled', language: 'kelvo' }],
      initializationOptions: serverSettings(setting),
      synchronize: { configurationSection: 'kelvo' },
    });
  await client.start();
}

async function activate(context) {
  if (LanguageClient === null) {
    vscode.window.showWarningMessage('KELVO: the language server needs the packaged extension ' +
      '(build it with ./dev vsix and install kelvo.vsix); highlighting works without it.');
    return;
  }
  const restart = async () => {
    if (client) {
      await client.stop();
      await start();
    }
  };
  context.subscriptions.push(vscode.workspace.onDidChangeConfiguration(async (e) => {
    if (e.affectsConfiguration('kelvo.server.path')) await restart();
  }));
  // Trusted now: the server leaves safe mode (unless kelvo.safe keeps it).
  context.subscriptions.push(vscode.workspace.onDidGrantWorkspaceTrust(restart));
  await start();
}

async function deactivate() {
  if (client) await client.stop();
}

module.exports = { activate, deactivate };
