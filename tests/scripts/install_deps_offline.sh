#!/usr/bin/env bash
# scripts/install-deps on a machine that has its packages (scripts/start runs it on every start)
# must reach neither apt nor npm: stubs that fail stand in for both, and for sudo.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
stubs="$(mktemp -d)"
trap 'rm -rf "$stubs"' EXIT
for tool in apt-get sudo npm; do
  printf '#!/bin/sh\necho "%s was called: $*" >&2\nexit 1\n' "$tool" >"$stubs/$tool"
  chmod +x "$stubs/$tool"
done
PATH="$stubs:$PATH" "$root/scripts/install-deps"
