// How the extension starts kelvo-lsp: the command from the settings, over
// standard input and output. Kept apart from VS Code's API, so that a test
// can start the server exactly as the extension does.
'use strict';

// The settings as the server takes them (initializationOptions and
// workspace/didChangeConfiguration).
function serverSettings(get) {
  return { kelvo: { encoding: get('encoding', ''), disabledChecks: get('disabledChecks', []),
                    safe: get('safe', false) } };
}

// The program and its arguments; get(name, fallback) reads a kelvo.* setting.
// A workspace that is not trusted gets the server in safe mode, which no
// setting of the workspace can turn off.
function serverCommand(get, trusted = true) {
  return { command: get('server.path', 'kelvo-lsp') || 'kelvo-lsp',
           args: trusted ? ['--stdio'] : ['--stdio', '--safe'] };
}

module.exports = { serverCommand, serverSettings };
