#!/bin/sh
# Checks the VS Code grammar against the annotated sample with the pinned grammar test runner.
here="$(cd "$(dirname "$0")" && pwd)"
runner="$here/node_modules/vscode-tmgrammar-test/dist/unit.js"
if ! command -v node >/dev/null 2>&1; then
  echo "SKIP: node is not installed (./dev test installs it)"
  exit 77
fi
if [ ! -f "$runner" ]; then
  echo "SKIP: the grammar test runner is not installed; ./dev test installs it (npm ci in tests/editors)"
  exit 77
fi
exec node "$runner" --config "$here/../../editors/vscode/package.json" "$here/sample.kelvo"
