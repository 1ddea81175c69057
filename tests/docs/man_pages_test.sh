#!/bin/sh
# Formats every manual page of docs/ with groff's warnings on (-ww): any
# warning (a glyph name groff does not know, a bad request) fails the test.
set -u
docs="$1"
if ! command -v groff >/dev/null 2>&1; then
  echo "SKIP: groff is not installed (./dev test installs groff-base)"
  exit 77
fi
failed=0
for page in "$docs"/*.1; do
  warnings=$(groff -ww -man -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    printf 'FAIL: %s\n%s\n' "$page" "$warnings"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "man pages: passed"
exit "$failed"
