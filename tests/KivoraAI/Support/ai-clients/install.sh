#!/usr/bin/env bash
# Installs the AI services' client libraries (package.json, pinned by package-lock.json)
# into the folder given, for the request-shape tests. Nothing is installed in the source tree.
# Usage: install.sh <folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
target="$1"
mkdir -p "$target"
if cmp -s "$here/package-lock.json" "$target/package-lock.json" && [[ -d "$target/node_modules/openai" ]]; then
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$target/"
cd "$target"
npm ci --no-audit --no-fund --loglevel=error
